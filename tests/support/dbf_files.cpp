/*
 * Turns a table description into the bytes of a DBF file and its FPT memo file, and reads such
 * files back into plain rows. build() appends each memo when it meets the cell, so the record can
 * store the block number just used, and it completes the memo header last, when the final size is
 * known. readTable() walks the same layout from the disk, while rowsOf() brings the description
 * into the same row form, so that the two can be compared directly. Problems in the files are
 * reported through the error text of the result.
 */
#include "tests/support/dbf_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/support/bytes.h"

namespace quern::test {
namespace fs = std::filesystem;
namespace {

// Fields of these types hold a block number in the record, while their data lives in the memo
// file.
bool isMemoType(char t) { return t == 'M' || t == 'G' || t == 'P' || t == 'W'; }

}  // namespace

// Both lengths are worked out first because the header stores them. With fields of 10 and 4 bytes
// the header takes 32 + 64 + 1 = 97 bytes, or 360 in the later versions, and a record takes 1 + 10
// + 4 = 15, the first byte being its flag.
TableBytes build(const TableDef& def) {
  const bool later = def.version == 0x30 || def.version == 0x31 || def.version == 0x32;
  const bool hasMemo = std::any_of(def.fields.begin(), def.fields.end(), [](auto& f) { return isMemoType(f.type); });
  const size_t headerLength = 32 + 32 * def.fields.size() + 1 + (later ? 263 : 0);
  size_t recordLength = 1;
  for (const auto& f : def.fields) recordLength += static_cast<size_t>(f.length);

  TableBytes out;
  std::string& h = out.dbf;
  h.assign(headerLength, '\0');
  h[0] = static_cast<char>(def.version);
  h[1] = 124, h[2] = 5, h[3] = 17;  // 2024-05-17
  putLE32(h, 4, static_cast<uint32_t>(def.records.size()));
  putLE16(h, 8, static_cast<uint32_t>(headerLength));
  putLE16(h, 10, static_cast<uint32_t>(recordLength));
  h[28] = static_cast<char>(hasMemo && def.memoFlag ? 0x02 : 0x00);
  h[29] = 0x65;
  size_t offset = 1;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const auto& f = def.fields[i];
    const size_t d = 32 + 32 * i;
    // Cutting the name at 10 leaves a zero byte before the type at offset 11, which ends the name.
    std::copy(f.name.begin(), f.name.begin() + std::min<size_t>(f.name.size(), 10), h.begin() + static_cast<long>(d));
    h[d + 11] = f.type;
    if (later) putLE32(h, d + 12, static_cast<uint32_t>(offset));
    h[d + 16] = static_cast<char>(f.length & 0xFF);
    // A C field longer than 255 keeps its high byte here: length 300 is stored as 44 and 1.
    h[d + 17] = static_cast<char>(f.type == 'C' ? (f.length >> 8) & 0xFF : f.decimals);
    offset += static_cast<size_t>(f.length);
  }
  h[32 + 32 * def.fields.size()] = 0x0D;

  const uint32_t bs = def.blockSize;
  std::string& m = out.fpt;
  // The memo header takes 512 bytes rounded up to whole blocks, so the first memo starts at block
  // 8 with blocks of 64 and at block 1 with blocks of 1024. Block 0 is thus free to mean "no
  // memo". The block size must not be zero.
  if (hasMemo) m.assign(((512 + bs - 1) / bs) * bs, '\0');
  // Appends one memo and returns its block number. The division is exact because each piece before
  // the last is padded to a whole block: 100 bytes of data plus the 8-byte head make 108, padded
  // to 128 with blocks of 64.
  auto placeMemo = [&](const Memo& memo, bool last) {
    const uint32_t block = static_cast<uint32_t>(m.size() / bs);
    std::string piece(8, '\0');
    putBE32(piece, 0, memo.type);
    putBE32(piece, 4, static_cast<uint32_t>(memo.data.size()));
    piece += memo.data;
    if (!last || def.padLastMemo) piece.resize((piece.size() + bs - 1) / bs * bs, '\0');
    m += piece;
    return block;
  };
  // Which memo is the last one written decides the padding.
  size_t memoCount = 0, placed = 0;
  for (const auto& r : def.records)
    for (const auto& c : r.cells)
      if (std::holds_alternative<Memo>(c)) memoCount += def.garbageBetween ? 2 : 1;

  for (const auto& r : def.records) {
    std::string rec(recordLength, ' ');
    rec[0] = static_cast<char>(r.flag);
    size_t at = 1;
    for (size_t i = 0; i < def.fields.size(); ++i) {
      const auto& f = def.fields[i];
      // A record may list fewer cells than there are fields; the rest are written as empty.
      const Cell cell = i < r.cells.size() ? r.cells[i] : Cell{std::string()};
      std::string value;
      if (isMemoType(f.type)) {
        uint32_t block = 0;
        if (const Memo* memo = std::get_if<Memo>(&cell)) {
          block = placeMemo(*memo, ++placed == memoCount);
          if (def.garbageBetween) placeMemo(Memo{1, "garbage nobody refers to"}, ++placed == memoCount);
        }
        // A field of four bytes holds the block number in binary; a field of another length holds
        // it as right-aligned digits, or blanks when there is no memo. The digits must fit the
        // field.
        if (f.length == 4) {
          value.assign(4, '\0');
          putLE32(value, 0, block);
        } else if (block == 0) {
          value.assign(static_cast<size_t>(f.length), ' ');
        } else {
          value = std::to_string(block);
          value.insert(0, static_cast<size_t>(f.length) - value.size(), def.zeroPadded ? '0' : ' ');
        }
      } else {
        // A plain field must be given a text; a Memo here makes std::get throw. The text is cut or
        // padded to the field's length.
        value = std::get<std::string>(cell);
        value.resize(static_cast<size_t>(f.length), ' ');
      }
      std::copy(value.begin(), value.end(), rec.begin() + static_cast<long>(at));
      at += static_cast<size_t>(f.length);
    }
    h += rec;
  }
  if (def.endByte) h += '\x1A';
  if (hasMemo) {
    // The next free block, counted after the last memo was appended and rounded up in case that
    // memo was left unpadded.
    putBE32(m, 0, static_cast<uint32_t>((m.size() + bs - 1) / bs));
    m[6] = static_cast<char>(bs >> 8);
    m[7] = static_cast<char>(bs & 0xFF);
    // The explicit length keeps the closing zero byte, which a plain literal would lose.
    if (def.signature) m.replace(8, 8, std::string("QrnMemo\0", 8));
  }
  return out;
}

void writeTable(const std::string& dir, const std::string& base, const TableDef& def) {
  const TableBytes b = build(def);
  spit(dir + "/" + base + ".DBF", b.dbf);
  if (!b.fpt.empty()) spit(dir + "/" + base + ".FPT", b.fpt);
}

// Stops at the first problem and describes it in error, keeping the rows read up to then.
TableContent readTable(const std::string& dbfPath, const std::string& fptPath) {
  TableContent t;
  const std::string d = slurp(dbfPath);
  const std::string m = fptPath.empty() ? std::string() : slurp(fptPath);
  if (d.size() < 32) {
    t.error = "table too short";
    return t;
  }
  t.version = static_cast<uint8_t>(d[0]);
  t.count = le32At(d, 4);
  const uint32_t hl = le16At(d, 8), rl = le16At(d, 10);
  struct F {
    char type;
    uint32_t length;
  };
  std::vector<F> fields;
  uint32_t wide = 1;
  for (size_t at = 32; at + 32 <= hl && d[at] != 0x0D && d[at] != 0x0A; at += 32) {
    const char type = d[at + 11];
    uint32_t len = static_cast<uint8_t>(d[at + 16]);
    if (type == 'C') len += 256u * static_cast<uint8_t>(d[at + 17]);
    fields.push_back({type, len});
    wide += len;
  }
  // Writers that leave junk in a C field's decimal count: the record length tells.
  if (wide != rl)
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == 'C') fields[i].length &= 0xFF;
  // Without a full memo header the block size stays 0, and a nonzero memo reference is then
  // reported as an error below.
  if (m.size() >= 512) {
    t.nextFree = be32At(m, 0);
    t.blockSize = static_cast<uint8_t>(m[6]) << 8 | static_cast<uint8_t>(m[7]);
    t.signature = m.compare(8, 8, std::string("QrnMemo\0", 8)) == 0;
  }
  // Computed in 64 bits, since the count times the record length could wrap in 32 and slip past
  // the check.
  if (uint64_t{hl} + uint64_t{t.count} * rl > d.size()) {
    t.error = "table shorter than its records";
    return t;
  }
  for (uint32_t r = 0; r < t.count; ++r) {
    const size_t base = hl + size_t{r} * rl;
    TableContent::Row row;
    row.flag = static_cast<uint8_t>(d[base]);
    size_t at = base + 1;
    for (const auto& f : fields) {
      const std::string raw = d.substr(at, f.length);
      at += f.length;
      if (!isMemoType(f.type)) {
        row.cells.emplace_back(raw);
        continue;
      }
      uint64_t block = 0;
      if (f.length == 4) {
        block = le32At(raw, 0);
      } else {
        std::string digits = raw;
        // strtoull would stop at a zero byte, so digits that follow one would be lost.
        for (auto& c : digits)
          if (c == '\0') c = ' ';
        block = std::strtoull(digits.c_str(), nullptr, 10);
      }
      if (block == 0) {
        row.cells.emplace_back(std::string());
        continue;
      }
      const uint64_t off = block * t.blockSize;
      // The order matters: the eight bytes of the memo's head must be inside the file before its
      // length is read from them.
      if (t.blockSize == 0 || off + 8 > m.size() || off + 8 + be32At(m, off + 4) > m.size()) {
        t.error = "memo reference leads nowhere in record " + std::to_string(r + 1);
        return t;
      }
      row.cells.emplace_back(Memo{be32At(m, off), m.substr(off + 8, be32At(m, off + 4))});
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

std::vector<TableContent::Row> rowsOf(const TableDef& def, bool liveOnly) {
  std::vector<TableContent::Row> rows;
  for (const auto& r : def.records) {
    if (liveOnly && r.flag == '*') continue;
    TableContent::Row row;
    row.flag = r.flag;
    for (size_t i = 0; i < def.fields.size(); ++i) {
      const auto& f = def.fields[i];
      Cell cell = i < r.cells.size() ? r.cells[i] : Cell{std::string()};
      // Mirrors what build() writes: plain texts get the field's full width, and a text in a memo
      // field means no memo.
      if (auto* s = std::get_if<std::string>(&cell))
        s->resize(isMemoType(f.type) ? 0 : static_cast<size_t>(f.length), ' ');
      row.cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool fileExists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> listFolder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The order of a directory iteration is unspecified, so sorting makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quern::test
