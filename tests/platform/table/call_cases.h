// Tables and call sequences that exercise every path of the engine's due
// work: the compactions around a pack in one pass, the fallbacks to the calls
// one by one, references that lead nowhere, block numbers that do not fit.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "table_test_util.h"
#include "tests/support/bytes.h"
#include "tests/support/call_sequence.h"

namespace quern::test {

// The raw reference bytes of record `index` (from 0) in memoTable's NOTES field.
inline size_t notesRef(const std::string& dbf, size_t index) { return le16At(dbf, 8) + index * le16At(dbf, 10) + 13; }

struct TableCase {
  const char* name;
  TableDef def;
  void (*spoil)(std::string& dbf, std::string& fpt);  // may be null
  bool oneByOne;  // compactions fail on the way, or nothing is deleted: the calls are done one by one
};

inline TableDef bothForms(int width, uint16_t blockSize) {
  TableDef s = memoTable(width, blockSize);
  s.fields.push_back({"BIN", 'M', 4});
  for (size_t i = 0; i < s.records.size(); ++i)
    s.records[i].cells.push_back(i % 2 == 0 ? Cell{Memo{0, std::string("\0\x01\x1A bin", 6) + std::string(i * 70, 'b')}}
                                            : Cell{std::string()});
  return s;
}

inline TableDef manyRecords() {
  TableDef s = bothForms(10, 64);
  for (int i = 0; i < 3000; ++i)
    s.records.push_back({{std::string("r") + std::to_string(i), Memo{1, std::string(static_cast<size_t>(i % 300), 'm')},
                          std::string("    9"), i % 4 == 0 ? Cell{Memo{2, "obj"}} : Cell{std::string()}},
                         static_cast<uint8_t>(i % 3 == 0 ? '*' : ' ')});
  return s;
}

inline TableDef narrowReferences() {
  // Two-digit references: a compaction to 16-byte blocks (20 blocks a memo,
  // from block 32) runs out of block numbers with all five memos, not with
  // the four of the live records.
  TableDef s;
  s.version = 0xF5;
  s.blockSize = 512;
  s.fields = {{"NAME", 'C', 4}, {"NOTES", 'M', 2}};
  for (int i = 0; i < 5; ++i)
    s.records.push_back({{std::string("n") + std::to_string(i), Memo{1, std::string(300, 'n')}},
                         static_cast<uint8_t>(i == 2 ? '*' : ' ')});
  return s;
}

inline TableDef noneDeleted() {
  TableDef s = memoTable();
  for (auto& r : s.records) r.flag = ' ';
  s.endByte = false;
  return s;
}

inline TableDef allDeleted() {
  TableDef s = memoTable(4, 512);
  for (auto& r : s.records) r.flag = '*';
  return s;
}

inline std::vector<TableCase> tableCases() {
  return {
      {"ascii_64", memoTable(10, 64), nullptr, false},
      {"binary_512", memoTable(4, 512), nullptr, false},
      {"both_forms_64", bothForms(10, 64), nullptr, false},
      {"both_forms_512_zero_padded",
       [] {
         TableDef s = bothForms(10, 512);
         s.zeroPadded = true;
         return s;
       }(),
       nullptr, false},
      {"many_records_across_buffers", manyRecords(), nullptr, false},
      {"none_deleted_no_end_byte", noneDeleted(), nullptr, true},
      {"all_deleted", allDeleted(), nullptr, false},
      {"stray_bytes_after_the_end", memoTable(), [](std::string& dbf, std::string&) { dbf += "xy"; }, false},
      {"memos_out_of_file_order", memoTable(),
       [](std::string& dbf, std::string&) {
         const std::string first = dbf.substr(notesRef(dbf, 0), 10), third = dbf.substr(notesRef(dbf, 2), 10);
         dbf.replace(notesRef(dbf, 0), 10, third);
         dbf.replace(notesRef(dbf, 2), 10, first);
       },
       false},
      {"one_memo_two_records", memoTable(),
       [](std::string& dbf, std::string&) { dbf.replace(notesRef(dbf, 4), 10, dbf.substr(notesRef(dbf, 0), 10)); },
       false},
      {"leads_nowhere_in_a_live_record", memoTable(),
       [](std::string& dbf, std::string&) { dbf.replace(notesRef(dbf, 2), 10, "    999999"); }, true},
      {"leads_nowhere_in_a_deleted_record", memoTable(),
       [](std::string& dbf, std::string&) { dbf.replace(notesRef(dbf, 3), 10, "    12ab  "); }, true},
      {"block_numbers_that_do_not_fit", narrowReferences(), nullptr, true},
      {"compact_but_the_last_reference_from_the_left",
       [] {
         TableDef s = noneDeleted();
         s.garbageBetween = false;
         return s;
       }(),
       [](std::string& dbf, std::string& fpt) {
         // The same block in another form: a compaction rewrites it.
         const size_t at = notesRef(dbf, 4);
         std::string digits = dbf.substr(at, 10);
         digits.erase(0, digits.find_first_not_of(' '));
         dbf.replace(at, 10, digits + std::string(10 - digits.size(), ' '));
         // The last memo (an empty one) unpadded, as a compaction leaves it.
         fpt.resize(std::stoul(digits) * 64 + 8);
       },
       true},
  };
}

// A pack, or a compaction with a block size (0: none given).
inline constexpr TableCall P{true, 0};
inline constexpr TableCall M{false, 0};
inline constexpr TableCall M16{false, 16};
inline constexpr TableCall M128{false, 128};
inline constexpr TableCall M512{false, 512};
inline constexpr TableCall M48{false, 48};  // a block size that 512 is no multiple of

using Sequence = std::vector<TableCall>;

inline const Sequence kSequences[] = {
    {M, P, M}, {M, P},      {P, M},          {M}, {P}, {M512, P, M}, {M, P, M16}, {M128, P, M}, {M16, M128, P, M, M},
    {P, P, M}, {M, P, M48}, {M, P, M, P, M},
};

// Every table with every sequence.
inline std::vector<std::tuple<TableCase, Sequence>> allCases() {
  std::vector<std::tuple<TableCase, Sequence>> out;
  for (const TableCase& t : tableCases())
    for (const Sequence& s : kSequences) out.emplace_back(t, s);
  return out;
}

inline std::string caseName(const std::tuple<TableCase, Sequence>& c) {
  return std::string(std::get<0>(c).name) + "_" + describeCalls(std::get<1>(c), "_");
}

}  // namespace quern::test
