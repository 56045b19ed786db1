/*
 * Turns the fields of the reader's loaded record into text, in CP866 for the screen and UTF-8 for
 * CSV. Both paths choose by the field's type letter and draw on the decoded value, the raw bytes
 * or both, because blank or damaged content can be lost in decoding. The screen path builds on
 * itself: screenText takes the text from fullText, or a memo's length, and fits it to screenWidth.
 */
#include "values.h"

#include <quern/platform/console/console.h>
#include <quern/platform/core/codepages.h>
#include <quern/platform/core/cp866.h>
#include <quern/platform/core/date.h>
#include <quern/platform/core/text.h>
#include <quern/platform/runtime/runtime.h>

#include <charconv>
#include <cstdio>

namespace quern::browse {
namespace {

constexpr int kMaxColumn = 60;  // a wider C field is cut on the screen; Enter shows it whole

std::string bytesOf(table::TableReader& r, size_t field) {
  const auto b = r.fieldBytes(field);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Formats milliseconds since midnight, dropping the fraction: 45296000 gives 12 hours, 754 % 60 =
// 34 minutes and 45296 % 60 = 56 seconds, so "12:34:56". Hours wrap at 24, which keeps the text at
// eight characters.
std::string clock(uint32_t ms) {
  char out[16];
  std::snprintf(out, sizeof out, "%02u:%02u:%02u", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60);
  return out;
}

// Cuts the eight digits of the date into year, month and day: "20240305" becomes "2024-03-05". A
// blank date gives an empty string.
std::string isoDate(Date d) {
  if (d.blank()) return "";
  const std::string s = dateToDtos(d);
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

// The shortest text that reads back as the same double.
std::string shortest(double v) {
  char out[32];
  const auto end = std::to_chars(out, out + sizeof out, v).ptr;
  return {out, end};
}

std::string memoLength(table::TableReader& r, size_t field) {
  const table::MemoRef m = r.memo(field);
  switch (m.state) {
    case table::MemoRef::State::None: return "";
    case table::MemoRef::State::Nowhere: return cp("мемо ??");
    case table::MemoRef::State::Here: return cp("мемо ") + std::to_string(m.length);
  }
  return "";
}

}  // namespace

// Types whose shown text differs in length from their stored bytes get fixed widths; T takes 19,
// ten for the date, a space and eight for the time. The field's name sets a lower limit, so an L
// field named ACTIVE takes 6 columns rather than 3, and kMaxColumn caps the result even for a long
// name.
int screenWidth(const dbf::Field& f) {
  int w = static_cast<int>(f.length);
  switch (f.type) {
    case 'D': w = 10; break;
    case 'L': w = 3; break;
    case 'I': w = 11; break;
    case 'B': w = 20; break;
    case 'Y': w = 20; break;
    case 'T': w = 19; break;
    default:
      if (f.memo()) w = 12;
      break;
  }
  w = std::max<int>(w, static_cast<int>(f.name.size()));
  return std::min(w, kMaxColumn);
}

std::string fullText(table::TableReader& r, size_t field, size_t memoLimit) {
  const dbf::Field& f = r.fields()[field];
  const uint8_t mark = r.facts().codePage;
  if (f.memo()) {
    std::string data;
    // A failed read is passed over on purpose: the field then shows whatever the call left in
    // `data`.
    r.memoData(r.memo(field), 0, memoLimit, &data).ignore();
    return tableTextToCp866(mark, data);
  }
  const Value v = r.value(field);
  switch (f.type) {
    case 'C': return tableTextToCp866(mark, v.text());
    case 'N':
    // The raw bytes are looked at because a number left blank should show as nothing, not as a
    // zero.
    case 'F': return allTrim(bytesOf(r, field)) == "" ? std::string() : displayValue(v, settings().dateFormat());
    case 'L': {
      // An empty field is harmless here: index 0 of an empty std::string reads as a zero byte,
      // which gives "?".
      const char c = bytesOf(r, field)[0];
      return c == '?' || c == ' ' || c == 0 ? std::string("?") : displayValue(v, settings().dateFormat());
    }
    case 'T':
      return v.isDate() && !v.date().blank()
                 ? displayValue(v, settings().dateFormat()) + " " + clock(r.timeOfDayMs(field))
                 : "";
    case 'D':
    case 'I':
    case 'B':
    case 'Y': return displayValue(v, settings().dateFormat());
    default: return tableTextToCp866(mark, bytesOf(r, field));
  }
}

std::string screenText(table::TableReader& r, size_t field) {
  const dbf::Field& f = r.fields()[field];
  const int width = screenWidth(f);
  // The limit of 0 has no effect, because memo fields take the other branch and never reach
  // fullText from here.
  std::string s = f.memo() ? memoLength(r, field) : fullText(r, field, 0);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';  // a line end in a text would break the row
  const bool right = f.type == 'N' || f.type == 'F' || f.type == 'I' || f.type == 'B' || f.type == 'Y';
  // Numbers are padded on the left so that their digits line up: "12.50" in a column of 8 gets
  // three spaces in front. Everything else is filled on the right by padRight.
  if (right && static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return padRight(s, width);
}

std::string csvText(table::TableReader& r, size_t field) {
  const dbf::Field& f = r.fields()[field];
  // Every byte goes through the code page, numbers' too: a damaged number's
  // bytes must not make the file other than UTF-8.
  const std::string bytes = bytesOf(r, field);
  const std::string raw = tableTextToUtf8(r.facts().codePage, bytes);
  const Value v = r.value(field);
  switch (f.type) {
    case 'C': {
      // Trailing blanks and zero bytes are trimmed before the conversion, while one byte is still
      // one character of the table's code page.
      size_t end = bytes.size();
      while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
      return tableTextToUtf8(r.facts().codePage, bytes.substr(0, end));
    }
    case 'N':
    case 'F': return allTrim(raw);
    case 'D': return isoDate(v.date());
    case 'L': {
      const char c = raw.empty() ? ' ' : raw[0];
      if (std::string("TtYy").find(c) != std::string::npos) return "T";
      if (std::string("FfNn").find(c) != std::string::npos) return "F";
      return "";
    }
    // An I, B or Y field is decoded only at its standard length; at another length its converted
    // bytes are exported as they stand.
    case 'I': return f.length == 4 ? std::to_string(static_cast<long long>(v.num())) : raw;
    case 'B': return f.length == 8 ? shortest(v.num()) : raw;
    case 'Y': {
      if (f.length != 8) return raw;
      // A currency is a little-endian count of ten-thousandths.
      uint64_t bits = 0;
      const auto b = r.fieldBytes(field);
      // Starting from byte 7, the most significant, each step shifts the earlier bytes up and adds
      // the next below them.
      for (int i = 7; i >= 0; --i) bits = bits << 8 | b[static_cast<size_t>(i)];
      const auto units = static_cast<int64_t>(bits);
      // The sign is kept apart, since -5 / 10000 is 0 and would lose it: -5 prints as "-0.0005"
      // and -12345 as "-1.2345". Negating as unsigned also works for the lowest 64-bit value,
      // whose positive counterpart does not fit in int64_t.
      const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
      char out[32];
      std::snprintf(out, sizeof out, "%s%llu.%04llu", units < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 10000),
                    static_cast<unsigned long long>(magnitude % 10000));
      return out;
    }
    case 'T': return v.isDate() && !v.date().blank() ? isoDate(v.date()) + " " + clock(r.timeOfDayMs(field)) : "";
    default: return raw;
  }
}

std::string typeText(const dbf::Field& f) {
  std::string s(1, f.type);
  s += " " + std::to_string(f.length);
  // Decimals are listed for N and F alone, and only when there are some, so an N field of length 8
  // without decimals reads "N 8".
  if ((f.type == 'N' || f.type == 'F') && f.decimals > 0) s += "." + std::to_string(f.decimals);
  return s;
}

}  // namespace quern::browse
