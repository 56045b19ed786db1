// The table engine's fuzz work, shared by the fuzz targets and the regression
// test that replays what the fuzzers found. Beyond not crashing, it checks the
// engine's promises on every input:
//  - a refused table leaves its files byte for byte;
//  - a memo compaction that succeeds keeps every value of every record, and
//    one that does not leaves both files byte for byte;
//  - a pack keeps exactly the live records, and the result opens again.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "fuzz/fault.h"
#include "fuzz/mem_env.h"
#include "platform/core/errors.h"
#include "platform/table/format.h"
#include "platform/table/open_table.h"
#include "platform/table/rewrite/operations.h"

namespace quern::fuzz {

inline const std::string kTable = "/mem/T.DBF";
inline const std::string kMemo = "/mem/T.FPT";

// For the fuzz targets: every error of the runtime in force takes its default, and no output.
inline void quietErrors() {
  errorHandling().setAsker([](const Error&) { return Choice::Default; });
  std::cerr.rdbuf(nullptr);  // the engine's one-line notes; sanitizers write to fd 2 directly
}

inline void require(bool ok, const char* what) {
  if (!ok) throw Fault{what};
}

inline std::string show(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil: return "U";
    case Value::Kind::Text: return "C" + v.text();
    case Value::Kind::Number: return "N" + std::to_string(v.num());
    case Value::Kind::Logical: return v.logical() ? "T" : "F";
    case Value::Kind::Date: return "D" + std::to_string(v.date().julian);
    default: return "?";
  }
}

struct Seen {
  std::vector<std::string> rows;  // flag byte and every field's value
  std::vector<bool> deleted;
};

inline Seen walk(table::OpenTable& t) {
  Seen s;
  for (t.goTop(false); !t.eof(); t.skip(1, false)) {
    std::string row(1, t.deleted() ? '*' : ' ');
    for (const auto& f : t.header.fields) row += "|" + show(t.fieldValue(f.name));
    s.rows.push_back(std::move(row));
    s.deleted.push_back(t.deleted());
  }
  return s;
}

inline std::unique_ptr<table::OpenTable> openTable(MemEnv& env) {
  table::OpenParams p;
  p.tablePath = kTable;
  p.memoPath = [] { return kMemo; };
  std::unique_ptr<table::OpenTable> t;
  if (table::OpenTable::open(env, p, &t)) return nullptr;
  return t;
}

inline std::string bytes(const MemEnv& env, const std::string& path) {
  const std::string* s = env.get(path);
  return s ? *s : std::string("<missing>");
}

inline void exercise(MemEnv& env) {
  const std::string dbf0 = bytes(env, kTable), fpt0 = bytes(env, kMemo);
  const std::vector<std::string> files = env.names();
  auto t = openTable(env);
  if (!t) {
    require(bytes(env, kTable) == dbf0 && bytes(env, kMemo) == fpt0, "a refused table is left as it was");
    return;
  }
  const Seen before = walk(*t);
  const std::string dbf1 = bytes(env, kTable), fpt1 = bytes(env, kMemo);

  table::MemoPackPlan plan;
  const table::MemoPackOutcome o = table::memoPackTable(*t, plan, {});
  if (o.kind == table::MemoPackOutcome::Kind::Done) {
    require(walk(*t).rows == before.rows, "the open table reads the same after memo compaction");
    t.reset();
    t = openTable(env);
    require(t != nullptr, "a compacted table opens again");
    require(walk(*t).rows == before.rows, "memo compaction keeps every value");
  } else {
    require(bytes(env, kTable) == dbf1 && bytes(env, kMemo) == fpt1, "a compaction that fails changes nothing");
  }
  require(env.names() == files, "no working file is left behind");

  if (table::packTable(*t, {})) return;
  std::vector<std::string> live;
  for (size_t i = 0; i < before.rows.size(); ++i)
    if (!before.deleted[i]) live.push_back(before.rows[i]);
  t.reset();
  t = openTable(env);
  require(t != nullptr, "a packed table opens again");
  require(walk(*t).rows == live, "pack keeps exactly the live records");
  require(env.names() == files, "no working file is left behind");
}

// A small valid memo file: block size 64, text, binary and object memos.
inline std::string sampleMemo() {
  std::string m(512, '\0');
  auto add = [&](uint32_t type, const std::string& data) {
    std::string piece(8, '\0');
    endian::putBE32(reinterpret_cast<uint8_t*>(piece.data()), type);
    endian::putBE32(reinterpret_cast<uint8_t*>(piece.data()) + 4, static_cast<uint32_t>(data.size()));
    piece += data;
    piece.resize((piece.size() + 63) / 64 * 64, '\0');
    m += piece;
  };
  add(1, "text memo");
  add(0, std::string("\0\1\2\x1A", 4));
  add(2, std::string(100, 'o'));
  endian::putBE32(reinterpret_cast<uint8_t*>(m.data()), static_cast<uint32_t>(m.size() / 64));
  endian::putBE16(reinterpret_cast<uint8_t*>(m.data()) + 6, 64);
  return m;
}

// A table whose memo references come from the input, around a memo file that
// is the rest of the input. The first byte picks the reference form and the
// deletion flags, then six little-endian uint32 block numbers.
inline void tableAroundMemo(const uint8_t* data, size_t size, MemEnv& env) {
  constexpr size_t kRefs = 6, kPrefix = 1 + 4 * kRefs;
  if (size < kPrefix) return;
  const uint8_t options = data[0];
  const bool binary = options & 1;
  const uint32_t width = binary ? 4 : 10;
  const bool zeros = options & 2;
  const uint32_t hl = 32 + 2 * 32 + 1, rl = 1 + 4 + width;
  std::string d(hl, '\0');
  auto* h = reinterpret_cast<uint8_t*>(d.data());
  h[0] = binary ? 0x30 : 0xF5;
  endian::putLE32(h + 4, kRefs);
  endian::putLE16(h + 8, static_cast<uint16_t>(hl));
  endian::putLE16(h + 10, static_cast<uint16_t>(rl));
  std::copy_n("NAME", 4, d.begin() + 32);
  d[32 + 11] = 'C';
  d[32 + 16] = 4;
  std::copy_n("NOTES", 5, d.begin() + 64);
  d[64 + 11] = (options & 4) ? 'G' : 'M';
  d[64 + 16] = static_cast<char>(width);
  if (binary) {
    endian::putLE32(h + 32 + 12, 1);
    endian::putLE32(h + 64 + 12, 5);
  }
  d[96] = 0x0D;
  for (size_t i = 0; i < kRefs; ++i) {
    std::string rec(rl, ' ');
    rec[0] = (options >> (2 + i % 6)) & 1 ? '*' : ' ';
    rec.replace(1, 4, "r" + std::to_string(i) + "  ", 0, 4);
    const uint32_t block = endian::getLE32(data + 1 + 4 * i);
    if (binary) {
      endian::putLE32(reinterpret_cast<uint8_t*>(rec.data()) + 5, block);
    } else if (block != 0) {
      std::string digits = std::to_string(block % 10000000000ull);
      digits.insert(0, 10 - digits.size(), zeros ? '0' : ' ');
      rec.replace(5, 10, digits);
    }
    d += rec;
  }
  d += '\x1A';
  env.put(kTable, d);
  env.put(kMemo, std::string(reinterpret_cast<const char*>(data + kPrefix), size - kPrefix));
}

}  // namespace quern::fuzz
