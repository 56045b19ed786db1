/*
 * Keeps a date as a day number and converts it to and from year, month and day, eight-digit text
 * and a display format. Text and the system clock both go through makeDate, which refuses days
 * that do not exist; the output forms go through splitDate, which gives zeros for the blank date.
 */
#include "platform/core/date.h"

#include <cctype>
#include <ctime>

#include "platform/core/number.h"
#include "platform/core/text.h"

namespace quern {
namespace {

// Counts the year from March, so that the leap day falls at its end: January and February become
// months 10 and 11 of the year before. 1 January 2000 has a = 1, yy = 6799, mm = 10 and gives
// 2451545.
int64_t toJulian(int y, int m, int d) {
  int a = (14 - m) / 12;
  int64_t yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

}  // namespace

Date makeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  Date d{toJulian(year, month, day)};
  int y, m, dd;
  // Converting back exposes a day the month lacks: 31 February 2023 comes back as 3 March and so
  // gives the blank date.
  splitDate(d, &y, &m, &dd);
  if (y != year || m != month || dd != day) return {};
  return d;
}

void splitDate(Date date, int* year, int* month, int* day) {
  if (date.blank()) {
    *year = *month = *day = 0;
    return;
  }
  // The inverse of toJulian: first whole 400-year cycles of 146097 days, then 4-year cycles of
  // 1461, then months counted from March.
  int64_t a = date.julian + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

std::string dateToDtos(Date d) {
  if (d.blank()) return "        ";
  int y, m, dd;
  splitDate(d, &y, &m, &dd);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, dd);
  return buf;
}

Date dateFromDtos(std::string_view s) {
  if (s.size() != 8) return {};
  // With digits alone, std::stoi below cannot throw.
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  auto num = [&](size_t from, size_t n) { return std::stoi(std::string(s.substr(from, n))); };
  return makeDate(num(0, 4), num(4, 2), num(6, 2));
}

std::string formatDate(Date d, std::string_view format) {
  int y = 0, m = 0, dd = 0;
  splitDate(d, &y, &m, &dd);
  std::string out;
  std::string f = upper(format);
  for (size_t i = 0; i < f.size();) {
    auto run = [&](char c) {
      size_t n = 0;
      while (i + n < f.size() && f[i + n] == c) ++n;
      return n;
    };
    char c = f[i];
    size_t n = (c == 'Y' || c == 'M' || c == 'D') ? run(c) : 0;
    if (n == 0) {
      // Taken from the caller's format, not the uppercased copy, so other letters keep their case.
      out += format[i];
      ++i;
      continue;
    }
    int value = c == 'Y' ? y : c == 'M' ? m : dd;
    // A run of fewer than four Y shows the year within its century: 2024 under "yy" gives 24.
    if (c == 'Y' && n < 4) value %= 100;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(n), value);
    out += d.blank() ? std::string(n, ' ') : right(buf, static_cast<long>(n));
    i += n;
  }
  return out;
}

std::optional<Date> addDays(Date d, double days) {
  // The limits on the day count reach one day past the calendar's full span, so even from the
  // first or last day an oversized count lands outside and gives nothing.
  static const int64_t first = toJulian(1, 1, 1), last = toJulian(9999, 12, 31);
  // Bounded before the sum, so that no number of days can overflow it.
  const int64_t julian = d.julian + boundedWhole(days, first - last - 1, last - first + 1);
  if (julian < first || julian > last) return std::nullopt;
  return Date{julian};
}

Date today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace quern
