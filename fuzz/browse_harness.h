// quern-browse's fuzz work: hostile tables through the browser's own turning
// of a record into screen text and CSV, then through its screens with the
// input's bytes as the keys typed (key codes out of every range among them),
// shared by the fuzz target and the regression test that replays its inputs. It includes only what the browser
// includes (the public headers), so it reads the tables from real files in a
// private temporary folder, as the browser does. Beyond not crashing or
// reading past the bytes, it checks:
//  - every screen cell of a field is exactly the column's width, with no
//    control character to break the row;
//  - the CSV is RFC 4180: every row ends in CR LF, quotes are balanced and
//    doubled, a bare field holds no comma, quote, CR or LF, every row has as
//    many fields as the header; and it is UTF-8.
#pragma once

#include <quern/platform/console/keyboard.h>
#include <quern/platform/core/errors.h>
#include <quern/platform/host/files.h>
#include <quern/platform/runtime/runtime.h>
#include <quern/platform/table/reader.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browse/app.h"
#include "browse/csv.h"
#include "browse/database.h"
#include "browse/values.h"

namespace quern::fuzz {

// A broken promise aborts the fuzzer; the replay test asks for an exception.
struct BrowsePromise {
  std::string what;
};
inline bool throwOnBrowsePromise = false;

inline void promise(bool ok, const char* what) {
  if (ok) return;
  if (throwOnBrowsePromise) throw BrowsePromise{what};
  std::fprintf(stderr, "browser promise broken: %s\n", what);
  std::abort();
}

struct BrowseFiles {
  std::string table, memo;
  std::string keys;  // the bytes typed at the browser's screens: the whole input
};

inline void putLE(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// A table with a field of every type the reader knows, its code page mark,
// memo file and records taken from the input: the mark, two bytes of the
// memo data's length (little-endian), the memo data (blocks of 64 bytes after
// a sound memo header), then the records' bytes, deletion flags included.
inline BrowseFiles everyType(const uint8_t* data, size_t size) {
  struct Def {
    const char* name;
    char type;
    uint8_t length, decimals;
  };
  static constexpr Def kDefs[] = {
      {"TEXT", 'C', 10, 0}, {"NUMBER", 'N', 8, 2},  {"FLOAT", 'F', 10, 3}, {"DAY", 'D', 8, 0},   {"YES", 'L', 1, 0},
      {"NOTES", 'M', 4, 0}, {"COUNT", 'I', 4, 0},   {"REAL", 'B', 8, 2},   {"MONEY", 'Y', 8, 4}, {"WHEN", 'T', 8, 0},
      {"OLE", 'G', 4, 0},   {"PICTURE", 'P', 4, 0}, {"BLOB", 'W', 4, 0}};
  constexpr size_t kFields = sizeof kDefs / sizeof kDefs[0];
  BrowseFiles out;
  if (size < 3) return out;
  const uint8_t mark = data[0];
  const size_t memoLength = std::min<size_t>(data[1] | size_t{data[2]} << 8, size - 3);
  const uint8_t* memo = data + 3;
  const uint8_t* records = memo + memoLength;
  const size_t recordBytes = size - 3 - memoLength;

  const uint32_t hl = 32 + 32 * kFields + 1;
  uint32_t rl = 1;
  for (const Def& d : kDefs) rl += d.length;
  const uint32_t count = static_cast<uint32_t>(recordBytes / rl);
  std::string t(hl, '\0');
  t[0] = 0x30;
  t[1] = 125, t[2] = 12, t[3] = 25;
  putLE(t, 4, count, 4);
  putLE(t, 8, hl, 2);
  putLE(t, 10, rl, 2);
  t[28] = 0x02;  // has a memo file
  t[29] = static_cast<char>(mark);
  uint32_t offset = 1;
  for (size_t i = 0; i < kFields; ++i) {
    const size_t at = 32 + 32 * i;
    t.replace(at, std::string_view(kDefs[i].name).size(), kDefs[i].name);
    t[at + 11] = kDefs[i].type;
    putLE(t, at + 12, offset, 4);
    t[at + 16] = static_cast<char>(kDefs[i].length);
    t[at + 17] = static_cast<char>(kDefs[i].decimals);
    offset += kDefs[i].length;
  }
  t[hl - 1] = 0x0D;
  t.append(reinterpret_cast<const char*>(records), size_t{count} * rl);
  t += '\x1A';

  std::string m(512, '\0');
  m.append(reinterpret_cast<const char*>(memo), memoLength);
  m.resize((m.size() + 63) / 64 * 64, '\0');
  const uint32_t nextFree = static_cast<uint32_t>(m.size() / 64);
  for (int i = 0; i < 4; ++i) m[static_cast<size_t>(i)] = static_cast<char>(nextFree >> (24 - 8 * i) & 0xFF);
  m[7] = 64;
  out.table = std::move(t);
  out.memo = std::move(m);
  return out;
}

// The first byte picks the input's form: even, the rest is two bytes of the
// table's length (little-endian), the table and its memo file; odd, the rest
// makes a table of every type (everyType).
inline BrowseFiles browseInput(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  BrowseFiles out;
  if (data[0] % 2 == 1) {
    out = everyType(data + 1, size - 1);
  } else if (size >= 3) {
    const size_t n = std::min<size_t>(data[1] | size_t{data[2]} << 8, size - 3);
    out.table.assign(reinterpret_cast<const char*>(data + 3), n);
    out.memo.assign(reinterpret_cast<const char*>(data + 3 + n), size - 3 - n);
  }
  out.keys.assign(reinterpret_cast<const char*>(data), size);
  return out;
}

inline bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

// Checks the CSV is RFC 4180 and gives its rows.
inline size_t checkCsv(std::string_view csv) {
  promise(validUtf8(csv), "the CSV is UTF-8");
  size_t rows = 0, header = 0, fields = 1;
  for (size_t i = 0; i < csv.size();) {
    if (csv[i] == '"') {
      for (++i;; ++i) {
        promise(i < csv.size(), "every quote is closed");
        if (csv[i] != '"') continue;
        if (i + 1 < csv.size() && csv[i + 1] == '"') {
          ++i;
          continue;
        }
        ++i;
        break;
      }
    } else {
      while (i < csv.size() && csv[i] != ',' && csv[i] != '\r' && csv[i] != '\n') {
        promise(csv[i] != '"', "no quote inside a bare field");
        ++i;
      }
    }
    promise(i < csv.size(), "the last row ends in CR LF");
    if (csv[i] == ',') {
      ++fields;
      ++i;
      continue;
    }
    promise(csv.substr(i, 2) == "\r\n", "a row ends in CR LF, a field in a comma");
    i += 2;
    if (rows++ == 0) header = fields;
    promise(fields == header, "every row has the header's number of fields");
    fields = 1;
  }
  return rows;
}

inline std::string browseFolder() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quern-browse-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::string made = pattern;
    std::atexit([] { std::filesystem::remove_all(made); });
    return pattern;
  }();
  return dir;
}

// The keys a byte of the input types in the browser: its screens' keys, the
// characters its forms take, and codes no key has (the browser must read those
// as no key at all). Never F6: the export would write where the input names.
inline KeyPress browseKey(uint8_t b) {
  static const int kKeys[] = {key::kUp,
                              key::kDown,
                              key::kPgUp,
                              key::kPgDn,
                              key::kHome,
                              key::kEnd,
                              key::kLeft,
                              key::kRight,
                              key::kEnter,
                              key::kEsc,
                              key::kF1,
                              key::fn(2),
                              key::fn(3),
                              key::fn(4),
                              key::fn(5),
                              key::fn(8),
                              key::fn(9),
                              key::kF10,
                              key::kCtrlPgUp,
                              key::kCtrlPgDn,
                              key::kBackspace,
                              key::kDel,
                              '1',
                              '5',
                              '0',
                              'T',
                              'N',
                              'Y',
                              ' ',
                              0,
                              key::kLowestCode - 1,
                              key::kHighestCode + 1,
                              1'000'000,
                              -1'000'000};
  constexpr size_t kCount = sizeof kKeys / sizeof kKeys[0];
  const int code = kKeys[b % kCount];
  return code >= key::kLowestCode && code <= key::kHighestCode ? keyPressOf(code) : KeyPress{code, 0, 0};
}

// The browser over the one table, typed at with the input's bytes until they
// run out; then Esc until it has left (or the program is ended).
inline void browseScreens(const std::string& table, std::string_view bytes) {
  std::vector<KeyPress> typed{press::kEnter};  // past the title screen
  for (const char b : bytes.substr(0, 400)) typed.push_back(browseKey(static_cast<uint8_t>(b)));
  ScriptedKeys keys(std::move(typed), 64);
  keyboard().setSource(&keys);
  try {
    std::string why;
    if (auto db = browse::oneTable(table, &why)) browse::runBrowser(*db);
  } catch (const ProgramExit&) {
  }
  keyboard().setSource(nullptr);
}

// The reader's texts and CSV of the table, when it opens.
inline void checkValues(const std::string& table, const std::string& memo) {
  std::unique_ptr<table::TableReader> r;
  if (table::TableReader::open(
          files().env(), table, [&] { return memo; }, &r) ||
      !r)
    return;
  const auto& fields = r->fields();
  for (const dbf::Field& f : fields) {
    const int w = browse::screenWidth(f);
    promise(w > 0 && w <= 60, "a column is between 1 and 60 wide");
    promise(!browse::typeText(f).empty(), "every field has a type text");
  }
  const uint64_t records = std::min<uint64_t>(r->count(), 500);
  for (uint64_t n = 1; n <= records; ++n) {
    if (!r->load(n)) break;
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string cell = browse::screenText(*r, i);
      promise(static_cast<int>(cell.size()) == browse::screenWidth(fields[i]), "a cell is its column's width");
      for (const char c : cell) promise(static_cast<unsigned char>(c) >= 0x20, "no control character in a cell");
      const std::string whole = browse::fullText(*r, i, 300);
      if (fields[i].memo()) promise(whole.size() <= 300, "a memo shown no longer than asked");
    }
  }
  std::string csv;
  browse::CsvOptions o;
  o.withDeleted = true;
  const browse::CsvResult result = browse::writeCsv(
      *r,
      [&](std::string_view piece) {
        csv += piece;
        return csv.size() < (8u << 20);
      },
      o);
  if (result != browse::CsvResult::Done) return;
  promise(checkCsv(csv) == size_t{r->count()} + 1, "a header row and one row per record");
}

inline void exerciseBrowse(const BrowseFiles& in) {
  if (in.table.empty()) return;
  const std::string dir = browseFolder(), table = dir + "/T.DBF", memo = dir + "/T.FPT";
  std::ofstream(table, std::ios::binary | std::ios::trunc) << in.table;
  std::ofstream(memo, std::ios::binary | std::ios::trunc) << in.memo;
  checkValues(table, memo);
  browseScreens(table, in.keys);
}

}  // namespace quern::fuzz
