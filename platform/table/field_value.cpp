/*
 * Turns a field's raw bytes into a Value by its type letter. A binary type whose width is wrong
 * breaks out of the switch and comes back as raw text, so a caller must have f.length readable
 * bytes at p.
 */
#include "platform/table/field_value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/table/format.h"

namespace quern::table {

// Counts years from March, so a leap day falls last. For 2000-01-01: a = 1, yy = 6799, mm = 10,
// giving 2451545.
int64_t julianDay(int y, int m, int d) {
  const int a = (14 - m) / 12;
  const int64_t yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

Value decodeField(const dbf::Field& f, const uint8_t* p) {
  const std::string raw(reinterpret_cast<const char*>(p), f.length);
  switch (f.type) {
    case 'C': return Value(raw);
    case 'N':
    case 'F': {
      // A blank field gives 0.
      const double v = std::strtod(raw.c_str(), nullptr);
      return Value(Number{v, static_cast<int>(f.length), f.decimals});
    }
    case 'D': {
      int y = 0, m = 0, d = 0;
      // A blank date fails the scan and gives the empty Date.
      if (f.length < 8 || std::sscanf(raw.c_str(), "%4d%2d%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
        return Value(Date{});
      return Value(Date{julianDay(y, m, d)});
    }
    // strchr also finds the terminating NUL, so a zero byte is ruled out separately.
    case 'L': return Value(f.length > 0 && std::strchr("TtYy", p[0]) != nullptr && p[0] != 0);
    case 'I':
      if (f.length == 4) return Value::num(static_cast<int32_t>(endian::getLE32(p)));
      break;
    case 'B':
      if (f.length == 8) {
        double v;
        const uint64_t bits = endian::getLE64(p);
        std::memcpy(&v, &bits, sizeof v);
        return Value::num(v, f.decimals);
      }
      break;
    case 'Y':
      // Stored in ten-thousandths: 12345 is 1.2345.
      if (f.length == 8) return Value::num(static_cast<double>(static_cast<int64_t>(endian::getLE64(p))) / 10000.0, 4);
      break;
    case 'T':
      if (f.length == 8) return Value(Date{static_cast<int32_t>(endian::getLE32(p))});
      break;
    default: break;
  }
  return Value(raw);
}

uint32_t timeOfDayMs(const dbf::Field& f, const uint8_t* p) {
  return f.type == 'T' && f.length == 8 ? endian::getLE32(p + 4) : 0;
}

}  // namespace quern::table
