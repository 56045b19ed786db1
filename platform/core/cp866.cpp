#include "platform/core/cp866.h"

#include <array>
#include <unordered_map>

namespace quern {
namespace {

constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// 0xB0..0xDF: shades, box drawing and blocks.
constexpr std::array<char32_t, 48> kBoxGlyphs = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};

constexpr std::array<char32_t, 16> kTailGlyphs = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457,
                                                  0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
                                                  0x2116, 0x00A4, 0x25A0, 0x00A0};

char32_t upperHalf(unsigned char b) {
  if (b < 0xB0) return 0x0410 + (b - 0x80);  // А..Я, а..п
  if (b < 0xE0) return kBoxGlyphs[b - 0xB0];
  if (b < 0xF0) return 0x0440 + (b - 0xE0);  // р..я
  return kTailGlyphs[b - 0xF0];
}

const std::unordered_map<char32_t, char>& reverseTable() {
  static const auto table = [] {
    std::unordered_map<char32_t, char> t;
    for (int b = 0x80; b < 0x100; ++b) t[upperHalf(static_cast<unsigned char>(b))] = static_cast<char>(b);
    for (int b = 1; b < 32; ++b) t.emplace(kControlGlyphs[b], static_cast<char>(b));
    t.emplace(0x2302, '\x7f');
    return t;
  }();
  return table;
}

}  // namespace

size_t decodeUtf8(std::string_view s, size_t i, char32_t* cp) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) { *cp = b0; return 1; }
  size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || b0 >= 0xF8 || i + len > s.size()) return 0;
  char32_t v = b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  *cp = v;
  return len;
}

std::optional<char> cp866ByteOf(char32_t cp) {
  if (cp < 0x80 && cp >= 0x20 && cp != 0x7F) return static_cast<char>(cp);
  const auto& table = reverseTable();
  const auto it = table.find(cp);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

bool looksLikeUtf8(std::string_view s, bool mayBeCut) {
  bool beyondAscii = false;
  for (size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    const size_t len = decodeUtf8(s, i, &cp);
    if (len == 0) {
      // Only a lead byte whose continuation bytes all lie past the end may be cut.
      const size_t want = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
      if (!mayBeCut || want == 0 || b0 >= 0xF8 || i + want <= s.size()) return false;
      for (size_t k = i + 1; k < s.size(); ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
      break;
    }
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    beyondAscii = true;
    i += len;
  }
  return beyondAscii;
}

char32_t cp866Glyph(unsigned char byte) {
  if (byte < 32) return kControlGlyphs[byte];
  if (byte == 0x7F) return 0x2302;
  if (byte < 0x80) return byte;
  return upperHalf(byte);
}

std::string encodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string toUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  for (char c : cp866) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) out += c;
    else out += encodeUtf8(upperHalf(b));
  }
  return out;
}

std::string screenToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  for (char c : cp866) out += encodeUtf8(cp866Glyph(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// UTF-8 to CP866, with `missing` for what the code page cannot hold; false
// when that happened and `missing` is 0 (stop at the first).
bool convertToCp866(std::string_view utf8, char missing, std::string* out) {
  out->reserve(utf8.size());
  const auto& table = reverseTable();
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    size_t len = decodeUtf8(utf8, i, &cp);
    auto it = table.end();
    if (len == 0) {
      ++i;
    } else {
      i += len;
      if (cp < 0x80) {
        *out += static_cast<char>(cp);
        continue;
      }
      it = table.find(cp);
    }
    if (it != table.end()) {
      *out += it->second;
    } else if (missing != 0) {
      *out += missing;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string toCp866(std::string_view utf8) {
  std::string out;
  convertToCp866(utf8, '?', &out);
  return out;
}

std::optional<std::string> toCp866Exact(std::string_view utf8) {
  std::string out;
  if (!convertToCp866(utf8, 0, &out)) return std::nullopt;
  return out;
}

std::string hostNameToCp866(std::string_view host) {
  for (size_t i = 0; i < host.size();) {
    char32_t cp = 0;
    size_t len = decodeUtf8(host, i, &cp);
    if (len == 0) return std::string(host);
    i += len;
  }
  return toCp866(host);
}

}  // namespace quern
