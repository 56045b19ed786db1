// Test tables on disk: a writer of DBF/FPT files from a description, and a
// plain reader that the engine's results are checked against. The reader
// shares no code with the engine, so the two cannot agree on the same mistake.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quern::test {

struct Memo {
  uint32_t type = 1;  // 0 picture or binary, 1 text, 2 object
  std::string data;
  friend bool operator==(const Memo&, const Memo&) = default;
};

using Cell = std::variant<std::string, Memo>;  // a memo field takes a Memo or "" (no memo)

struct TableDef {
  struct Field {
    std::string name;
    char type = 'C';
    int length = 10;  // C fields up to 65,535 (high byte in the decimal count)
    int decimals = 0;
  };
  struct Record {
    std::vector<Cell> cells;
    uint8_t flag = ' ';
  };
  uint8_t version = 0x30;
  bool memoFlag = true;  // set 0x02 when there are memo fields
  uint16_t blockSize = 64;
  bool zeroPadded = false;      // ASCII references padded with '0' instead of blanks
  bool endByte = true;          // 0x1A after the records
  bool signature = false;       // write the engine's signature into the memo header
  bool garbageBetween = false;  // an unreferenced memo after every referenced one
  bool padLastMemo = true;
  std::vector<Field> fields;
  std::vector<Record> records;
};

struct TableBytes {
  std::string dbf;
  std::string fpt;  // empty when the table has no memo fields
};

TableBytes build(const TableDef& def);
// Writes DIR/BASE.DBF and, with memo fields, DIR/BASE.FPT.
void writeTable(const std::string& dir, const std::string& base, const TableDef& def);

// What a table holds, read without any checks beyond staying in bounds.
struct TableContent {
  std::string error;  // non-empty when the files cannot be read
  uint8_t version = 0;
  uint32_t count = 0;
  uint32_t blockSize = 0;
  uint32_t nextFree = 0;
  bool signature = false;
  struct Row {
    uint8_t flag = 0;
    std::vector<Cell> cells;  // memo fields: the Memo, or "" for none
    friend bool operator==(const Row&, const Row&) = default;
  };
  std::vector<Row> rows;
};
TableContent readTable(const std::string& dbfPath, const std::string& fptPath);

// The rows a description holds, as readTable gives them; `liveOnly` drops deleted ones.
std::vector<TableContent::Row> rowsOf(const TableDef& def, bool liveOnly = false);

bool fileExists(const std::string& path);
std::vector<std::string> listFolder(const std::string& dir);  // sorted names

}  // namespace quern::test
