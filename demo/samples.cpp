/*
 * Generates a numbered text and a table with its memo file, and keeps the temporary folder that
 * can hold them. A table record stores the block number of its memo, so the memo is written first
 * and MemoWriter hands back the number. The file headers come from two sides: the table's is
 * complete before the first record, while the memo file's is filled in after the last memo. The
 * folder's path is also kept in static storage, where a signal handler can reach it without the
 * object.
 */
#include "demo/samples.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/table/format.h"

namespace quern::demo {
namespace {

// Reports progress about a hundred times over a run of `total` steps.
class Steps {
 public:
  // The added 1 keeps the interval above zero for short runs. With 1000 steps it is 11, giving
  // reports at 11, 22 and so on to 990, and a last one at 1000.
  Steps(long total, const Progress& progress) : total_(total), every_(total / 100 + 1), progress_(progress) {}
  void at(long done) const {
    if (progress_ && (done % every_ == 0 || done == total_)) progress_(total_ ? static_cast<double>(done) / total_ : 1);
  }

 private:
  long total_, every_;
  // Held by reference, so the caller's function must outlive this object.
  const Progress& progress_;
};

const std::array<const char*, 8> kGoods = {"Болт М8",    "Гайка М8", "Шайба 8",   "Винт М6",
                                           "Шуруп 4x40", "Дюбель 6", "Анкер М10", "Заклёпка 4"};
const std::array<const char*, 4> kNotes = {
    "Поставка по договору, оплата по факту.", "Хранить в сухом месте; упаковка по 100 штук.",
    "Остаток проверен при годовой инвентаризации.", "Цена согласована с отделом снабжения."};

// Describes one column; tableHeader turns each entry into a field descriptor.
struct Field {
  const char* name;
  char type;
  uint8_t length;
  uint8_t decimals;
};
// The widths must match what writeSampleTable appends for a record, in the same order: 30 + 10 + 8
// + 10 = 58 bytes, and one more for the deletion mark. A change here needs the same change there,
// or later records shift.
constexpr std::array<Field, 4> kFields = {
    {{"NAME", 'C', 30, 0}, {"PRICE", 'N', 10, 2}, {"ADDED", 'D', 8, 0}, {"NOTE", 'M', 10, 0}}};
constexpr uint16_t kBlockSize = 64;

// Cuts text that is too long as well as filling short text. The width counts bytes, so Cyrillic
// text has to go through cp first to take one byte per letter.
std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// Memo blocks appended one after another.
class MemoWriter {
 public:
  // Writes a header of zeros to hold its place, because the next free block is known only after
  // the last memo.
  explicit MemoWriter(std::ofstream& out) : out_(out) {
    std::string header(fpt::kHeaderSize, '\0');
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    next_ = static_cast<uint32_t>(fpt::firstBlock(kBlockSize));
  }
  // Returns the number of the memo's first block, which the table record stores. The length in the
  // memo header counts the text alone, without header or filling.
  uint32_t add(const std::string& text) {
    std::string body(fpt::kMemoHeaderSize, '\0');
    endian::putBE32(reinterpret_cast<uint8_t*>(body.data()), 1);  // a text memo
    endian::putBE32(reinterpret_cast<uint8_t*>(body.data()) + 4, static_cast<uint32_t>(text.size()));
    body += text;
    // Rounds up to whole blocks: an 8-byte header and 100 bytes of text make 108, and (108 + 63) /
    // 64 gives 2 blocks, so the body grows to 128 bytes. Without the filling the next memo would
    // not start on a block boundary.
    const uint32_t blocks = static_cast<uint32_t>((body.size() + kBlockSize - 1) / kBlockSize);
    body.resize(blocks * size_t{kBlockSize}, '\0');
    out_.write(body.data(), static_cast<std::streamsize>(body.size()));
    const uint32_t at = next_;
    next_ += blocks;
    return at;
  }
  // The header: the next free block and the block size.
  void finish() {
    // Call it once, after the last add: it moves the write position to the start of the file, and
    // a later memo would land on top of the header and the first blocks.
    std::array<uint8_t, 8> head{};
    endian::putBE32(head.data(), next_);
    endian::putBE16(head.data() + fpt::kOffBlockSize, kBlockSize);
    out_.seekp(0);
    out_.write(reinterpret_cast<const char*>(head.data()), head.size());
  }

 private:
  std::ofstream& out_;
  uint32_t next_ = 0;
};

// The header is the fixed part, one descriptor per field and a terminator byte. The record length
// starts at 1 for the deletion mark and comes to 59.
std::string tableHeader(long records) {
  const size_t headerLength = dbf::kHeaderSize + kFields.size() * dbf::kDescriptorSize + 1;
  size_t recordLength = 1;
  for (const Field& f : kFields) recordLength += f.length;
  std::string h(headerLength, '\0');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  int year = 0, month = 0, day = 0;
  splitDate(today(), &year, &month, &day);
  p[dbf::kOffVersion] = 0xF5;  // version byte F5h: a table with an FPT memo file
  // The year is one byte counted from 1900, so 2026 is stored as 126.
  p[dbf::kOffYear] = static_cast<uint8_t>(year - 1900);
  p[dbf::kOffYear + 1] = static_cast<uint8_t>(month);
  p[dbf::kOffYear + 2] = static_cast<uint8_t>(day);
  endian::putLE32(p + dbf::kOffCount, static_cast<uint32_t>(records));
  endian::putLE16(p + dbf::kOffHeaderLength, static_cast<uint16_t>(headerLength));
  endian::putLE16(p + dbf::kOffRecordLength, static_cast<uint16_t>(recordLength));
  p[29] = 0x65;  // code page mark: 866
  // Offsets count from the start of the record, where byte 0 is the deletion mark: NAME is at 1,
  // PRICE at 31, ADDED at 41 and NOTE at 49.
  uint32_t offset = 1;
  for (size_t i = 0; i < kFields.size(); ++i) {
    uint8_t* desc = p + dbf::kHeaderSize + i * dbf::kDescriptorSize;
    std::snprintf(reinterpret_cast<char*>(desc + dbf::kDescName), dbf::kDescNameSize, "%s", kFields[i].name);
    desc[dbf::kDescType] = static_cast<uint8_t>(kFields[i].type);
    endian::putLE32(desc + dbf::kDescOffset, offset);
    desc[dbf::kDescLength] = kFields[i].length;
    desc[dbf::kDescDecimals] = kFields[i].decimals;
    offset += kFields[i].length;
  }
  p[headerLength - 1] = dbf::kTerminator;
  return h;
}

}  // namespace

namespace {

// The folder a signal handler removes: its name is copied here while it
// exists, since nothing else may be reached from the handler.
char gScratchPath[4096];
// Nonzero only while gScratchPath names a folder that the handler should remove. There is one path
// for the program, so one ScratchFolder may exist at a time.
volatile std::sig_atomic_t gScratchKnown = 0;

}  // namespace

// On failure path_ stays empty, which ok() reports and the destructor takes as nothing to remove.
ScratchFolder::ScratchFolder() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "quern-gallery-XXXXXX").string();
  if (ec || pattern.size() >= sizeof gScratchPath) return;
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) return;
  path_ = pattern;
  // The path is copied with its closing zero before the flag is raised; in the other order a
  // signal between the two could act on a half-written name.
  std::memcpy(gScratchPath, path_.c_str(), path_.size() + 1);
  gScratchKnown = 1;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  // Lowered first, so that a signal during the removal does not start a second one. The error code
  // keeps remove_all from throwing out of the destructor for file system errors.
  gScratchKnown = 0;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void ScratchFolder::removeOnSignal() {
  if (!gScratchKnown) return;
  // System calls and a stack buffer do the work here, since allocation and the library's directory
  // functions are not allowed in a signal handler. O_NOFOLLOW refuses a symbolic link in the
  // folder's place.
  const int dir = ::open(gScratchPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    // Removing entries while reading the folder may skip some: read it again
    // until a pass removes nothing. The shows make files only, no folders.
    for (bool removed = true; removed;) {
      removed = false;
      ::lseek(dir, 0, SEEK_SET);
      alignas(dirent64) char buffer[4096];
      for (ssize_t n; (n = ::getdents64(dir, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
          // Entries vary in length, so each one tells where the next begins.
          at += e->d_reclen;
          const bool dots = e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0));
          // Only a successful removal asks for another pass, so a file that cannot be deleted does
          // not keep the loop going forever.
          if (!dots && ::unlinkat(dir, e->d_name, 0) == 0) removed = true;
        }
    }
    ::close(dir);
  }
  ::rmdir(gScratchPath);
}

bool writeSampleText(const std::string& path, long lines, const Progress& progress) {
  // Binary mode writes the CR LF pairs exactly as built.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const Steps steps(lines, progress);
  const std::string ruler = cp(" ─── длинная строка, шире экрана: ") + std::string(120, '=') + " >";
  char number[32];
  for (long i = 1; i <= lines && out; ++i) {
    // Nine digits with leading zeros keep the columns aligned: 7 + 9 + 2 bytes come before the
    // goods, which take 12, so the tab is at byte 30 for line numbers up to nine digits.
    std::snprintf(number, sizeof number, "%09ld", i);
    // The goods in a column of their own, the notes after a tab.
    std::string line = cp("Строка ") + number + "  " + padded(cp(kGoods[i % kGoods.size()]), 12) + "\t" +
                       cp(kNotes[i % kNotes.size()]);
    if (i % 50 == 0) line += ruler;
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    steps.at(i);
  }
  // Flushing before the test lets a failure in the last buffered bytes count too.
  return static_cast<bool>(out.flush());
}

bool writeSampleTable(const std::string& dir, long records, SampleTable* made, const Progress& progress) {
  std::ofstream dbfFile(dir + "/ARTICLES.DBF", std::ios::binary | std::ios::trunc);
  std::ofstream fptFile(dir + "/ARTICLES.FPT", std::ios::binary | std::ios::trunc);
  if (!dbfFile || !fptFile) return false;
  // The record count goes into the header up front, so the loop below must append exactly that
  // many records.
  const std::string header = tableHeader(records);
  dbfFile.write(header.data(), static_cast<std::streamsize>(header.size()));
  MemoWriter memos(fptFile);
  const Steps steps(records, progress);
  SampleTable table;
  std::string batch;
  char text[64];
  for (long i = 1; i <= records; ++i) {
    const bool deleted = i % 3 == 0;
    std::string note = cp(kNotes[i % kNotes.size()]) + cp(" Запись ") + std::to_string(i) + ".";
    // The returned block number is dropped, which is what leaves this copy without a reference.
    if (i % 2 == 0) memos.add(cp("Прежняя редакция: ") + note);
    batch += deleted ? '*' : ' ';
    batch += padded(cp(kGoods[i % kGoods.size()]) + cp(", партия ") + std::to_string(i), 30);
    // Prices run from 1.50 to 250.50, within the field's 10 characters; record 5 gets 2.75.
    std::snprintf(text, sizeof text, "%10.2f", 1.5 + static_cast<double>(i % 997) * 0.25);
    batch += text;
    // Days stop at 28, so the date exists in every month. Record 14 gets month 3 and day 15:
    // 20260315.
    std::snprintf(text, sizeof text, "2026%02ld%02ld", 1 + i % 12, 1 + i % 28);
    batch += text;
    std::snprintf(text, sizeof text, "%10u", memos.add(note));
    batch += text;
    table.records++;
    if (deleted) table.deleted++;
    // Records are gathered to about 64 KB per write: at 59 bytes each, the first write happens
    // after 1111 records, with 65549 bytes.
    if (batch.size() >= 1 << 16) {
      dbfFile.write(batch.data(), static_cast<std::streamsize>(batch.size()));
      batch.clear();
    }
    steps.at(i);
  }
  // The end mark follows the last record, so this write is needed even when the batch was just
  // emptied.
  batch += static_cast<char>(dbf::kEndOfFile);
  dbfFile.write(batch.data(), static_cast<std::streamsize>(batch.size()));
  memos.finish();
  if (made) *made = table;
  return static_cast<bool>(dbfFile.flush()) && static_cast<bool>(fptFile.flush());
}

}  // namespace quern::demo
