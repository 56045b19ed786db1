/*
 * Converts between CP866 bytes and UTF-8 at run time and tells UTF-8 text from other bytes.
 * Towards UTF-8, each byte is looked up in the glyph table and encoded; towards CP866, one shared
 * loop decodes a sequence at a time and searches a reverse map built on first use. The public
 * converters differ in what they do with a character the map lacks: replace it, throw, or return
 * nothing.
 */
#include "platform/core/cp866.h"

#include <cstdio>
#include <unordered_map>

namespace quern {
namespace {

// Glyphs below 0x80 stay out of the map, so callers must handle ASCII before they search it. The
// byteOf test makes each entry agree with the compile-time conversion, which prefers the upper
// half to control codes.
const std::unordered_map<char32_t, char>& reverseTable() {
  static const auto table = [] {
    std::unordered_map<char32_t, char> t;
    for (int b = 1; b < 0x100; ++b) {
      const char32_t glyph = cp866_detail::kGlyphs[b];
      if (glyph >= 0x80 && cp866_detail::byteOf(glyph) == b) t.emplace(glyph, static_cast<char>(b));
    }
    return t;
  }();
  return table;
}

}  // namespace

std::optional<char> cp866ByteOf(char32_t cp, ControlGlyphs control) {
  // Control code points fail this test and are not in the map either, so U+000A gives nothing in
  // both modes. U+266A gives 0x0D, or nothing when control glyphs are excluded.
  if (cp < 0x80 && cp >= 0x20 && cp != 0x7F) return static_cast<char>(cp);
  const auto& table = reverseTable();
  const auto it = table.find(cp);
  if (it == table.end()) return std::nullopt;
  const auto byte = static_cast<unsigned char>(it->second);
  if (control == ControlGlyphs::kExcluded && (byte < 0x20 || byte == 0x7F)) return std::nullopt;
  return it->second;
}

// Plain ASCII and empty text give false, since they read the same either way. A sequence cut at
// the end does not count as a character beyond ASCII.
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
      // When all the wanted bytes lie within the text, the sequence is malformed, not cut. E2 96
      // at the very end wants three bytes and has two, so it may pass.
      if (!mayBeCut || want == 0 || b0 >= 0xF8 || i + want <= s.size()) return false;
      for (size_t k = i + 1; k < s.size(); ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
      break;
    }
    // decodeUtf8 checks the shape of a sequence, not its value: C0 80 decodes to 0 with length 2,
    // and is refused here because two bytes must give at least 0x80.
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    beyondAscii = true;
    i += len;
  }
  return beyondAscii;
}

// The value is not checked, so a surrogate is encoded like any other code point. U+0416 gives D0
// 96: 0xC0 | 0x10, then 0x80 | 0x16.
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
    if (b < 0x80)
      out += c;
    else
      out += encodeUtf8(cp866Glyph(b));
  }
  return out;
}

// Unlike toUtf8, this turns a line feed into U+25D9 and a zero byte into a space, so the result
// holds no line breaks.
std::string screenToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  for (char c : cp866) out += encodeUtf8(cp866Glyph(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// Where a conversion stopped: the byte position and the character (0 when malformed).
struct Miss {
  size_t position = 0;
  char32_t character = 0;
};

// UTF-8 to CP866, with `missing` for what the code page cannot hold; with
// `missing` 0 it stops at the first such character and says where.
std::optional<Miss> convertToCp866(std::string_view utf8, char missing, std::string* out) {
  out->reserve(utf8.size());
  const auto& table = reverseTable();
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t len = decodeUtf8(utf8, i, &cp);
    // ASCII, control codes included, is copied here because the reverse map does not hold it.
    if (len == 1) {
      *out += static_cast<char>(cp);
    } else if (auto it = len == 0 ? table.end() : table.find(cp); it != table.end()) {
      *out += it->second;
    } else if (missing != 0) {
      *out += missing;
    } else {
      // U+0000 is a single byte and never gets this far, which leaves 0 free to mean malformed.
      // What was converted before the miss stays in the output, and the callers that stop here
      // drop it.
      return Miss{i, len == 0 ? 0 : cp};
    }
    i += len == 0 ? 1 : len;
  }
  return std::nullopt;
}

std::string describeMiss(char32_t character) {
  if (character == 0) return "malformed UTF-8";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return "the character " + encodeUtf8(character) + " (" + code + ") is not in code page 866";
}

}  // namespace

EncodingError::EncodingError(size_t position, char32_t character)
    : std::invalid_argument(describeMiss(character) + " at byte " + std::to_string(position)),
      position_(position),
      character_(character),
      reason_(describeMiss(character)) {}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  if (std::optional<Miss> miss = convertToCp866(utf8, 0, &out)) throw EncodingError(miss->position, miss->character);
  return out;
}

std::string toCp866(std::string_view utf8) {
  std::string out;
  convertToCp866(utf8, '?', &out);
  return out;
}

// An empty text converts to an empty string, which is not the same as nothing.
std::optional<std::string> toCp866Exact(std::string_view utf8) {
  std::string out;
  if (convertToCp866(utf8, 0, &out)) return std::nullopt;
  return out;
}

// The whole name is checked before any of it is converted, so one malformed sequence leaves every
// byte as it was instead of mixing two encodings.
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
