// The tables other programs wrote (tests/data/real), with what is known of
// each, for every test that runs over all of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace quern::test {

struct RealFixture {
  const char* dbf;
  const char* fpt;  // nullptr: no memo file
  uint8_t version;
  uint8_t codePage;
  uint32_t records;
  uint32_t deleted;
};
inline void PrintTo(const RealFixture& f, std::ostream* os) { *os << f.dbf; }

// clang-format off
inline const RealFixture kRealFixtures[] = {
    {"memotest.dbf",      "memotest.FPT",     0x30, 0x00,   3, 1},
    {"dbase_f5.dbf",      "dbase_f5.fpt",     0xF5, 0x00, 975, 0},
    {"vfp9_30_memo.dbf",  "vfp9_30_memo.fpt", 0x30, 0x03,   3, 1},
    {"TEST.DBF",          "TEST.FPT",         0x32, 0x03,   3, 1},
    {"cbrf_122019N1.dbf", nullptr,            0x03, 0x00, 442, 0},
};
// clang-format on

// A test over a fixture is named by the table's file name without its ending.
inline std::string realFixtureName(const ::testing::TestParamInfo<RealFixture>& info) {
  const std::string n = info.param.dbf;
  return n.substr(0, n.find('.'));
}

}  // namespace quern::test
