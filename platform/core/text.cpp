/*
 * Text helpers that take views and return new strings, leaving their input as it was. Positions
 * and lengths are signed, so zero and negative ones are dealt with before the cast to size_t,
 * where a negative would become huge. Characters are single bytes; case and order treat them as
 * unsigned, since char may be signed.
 */
#include "platform/core/text.h"

#include <algorithm>

namespace quern {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isBlankText(std::string_view s) { return std::all_of(s.begin(), s.end(), isBlankChar); }

std::string trimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlankChar(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string trimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string allTrim(std::string_view s) { return trimRight(trimLeft(s)); }

std::string substr(std::string_view s, long start, std::optional<long> length) {
  long size = static_cast<long>(s.size());
  long from;  // 0-based
  if (start == 0) {
    from = 0;
  } else if (start > 0) {
    from = start - 1;
  } else {
    // Counted from the end: -2 in a text of 6 gives 4, the last two characters; a start before the
    // text, such as -10, becomes 0.
    from = std::max(0L, size + start);
  }
  if (from >= size) return "";
  long n = length.value_or(size - from);
  if (n <= 0) return "";
  return std::string(s.substr(static_cast<size_t>(from), static_cast<size_t>(std::min(n, size - from))));
}

std::string left(std::string_view s, long n) {
  if (n <= 0) return "";
  return std::string(s.substr(0, static_cast<size_t>(n)));
}

std::string right(std::string_view s, long n) {
  if (n <= 0) return "";
  size_t k = std::min(s.size(), static_cast<size_t>(n));
  return std::string(s.substr(s.size() - k));
}

long at(std::string_view needle, std::string_view haystack) {
  // find would report an empty needle at position 0, which would come back as 1.
  if (needle.empty()) return 0;
  auto p = haystack.find(needle);
  return p == std::string_view::npos ? 0 : static_cast<long>(p) + 1;
}

std::string padRight(std::string_view s, long width, char fill) {
  if (width <= 0) return "";
  std::string r(s.substr(0, std::min(s.size(), static_cast<size_t>(width))));
  r.resize(static_cast<size_t>(width), fill);
  return r;
}

std::string fitKeepingEnd(std::string_view s, long width, std::string_view cut) {
  if (width <= 0) return "";
  const size_t w = static_cast<size_t>(width);
  if (s.size() <= w) return padRight(s, width);
  // No room for any of the text: at width 2 the default mark gives "..".
  if (cut.size() >= w) return std::string(cut.substr(0, w));
  // At width 10 "report2024.txt" becomes "...024.txt": three characters of mark and the last seven
  // of the name.
  return std::string(cut) + std::string(s.substr(s.size() - (w - cut.size())));
}

std::string padLeft(std::string_view s, long width, char fill) {
  if (width <= 0) return "";
  auto w = static_cast<size_t>(width);
  // A text that is too long keeps its beginning, as in padRight, not its end.
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), fill) + std::string(s);
}

// Code page 866 splits the small Cyrillic letters into two runs at different distances from their
// capitals, and from F0h pairs each capital (even) with its small letter (odd). Other bytes come
// back unchanged.
char upperChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xA0 && u <= 0xAF) return static_cast<char>(u - 0x20);          // а..п
  if (u >= 0xE0 && u <= 0xEF) return static_cast<char>(u - 0x50);          // р..я
  if (u >= 0xF0 && u <= 0xF7 && (u & 1)) return static_cast<char>(u - 1);  // ё є ї ў
  return c;
}

// The reverse of upperChar. The capitals are one run, split here because its halves lead to two
// places: 8Fh becomes AFh, but 90h becomes E0h.
char lowerChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0x80 && u <= 0x8F) return static_cast<char>(u + 0x20);
  if (u >= 0x90 && u <= 0x9F) return static_cast<char>(u + 0x50);
  if (u >= 0xF0 && u <= 0xF7 && !(u & 1)) return static_cast<char>(u + 1);
  return c;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = upperChar(c);
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = lowerChar(c);
  return r;
}

bool textEquals(std::string_view a, std::string_view b) { return a.size() >= b.size() && a.substr(0, b.size()) == b; }

int textOrder(std::string_view a, std::string_view b) {
  // Bytes compare unsigned, so the code page's upper half sorts after Latin.
  std::string_view cut = a.substr(0, std::min(a.size(), b.size()));
  const auto* x = reinterpret_cast<const unsigned char*>(cut.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  for (size_t i = 0; i < cut.size(); ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  // Both agree as far as the cut goes, so only a shorter a still differs: "ab" against "abc" gives
  // -1, "abc" against "ab" gives 0.
  return cut.size() < b.size() ? -1 : 0;
}

std::string escapeControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out += c;
      continue;
    }
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    // High half first: 1Bh gives 1 and 11, written as \x1B.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace quern
