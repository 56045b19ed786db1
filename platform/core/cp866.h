// Code page 866: the system's text is CP866 bytes; the host speaks UTF-8.
//
// A C++ program built on the library writes its texts as UTF-8 literals with
// the suffix _cp: `WINDOW(2, 6, 7, 40, "Склад"_cp)`. The literal is converted
// while the program compiles, and a character the code page lacks stops the
// compilation. A UTF-8 text known only at run time goes through fromUtf8,
// which throws EncodingError for such a character. Texts the routines give
// back are CP866; toUtf8 makes them printable.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quern {

// One UTF-8 sequence at s[i]: its length, with its code point in *cp; 0 when it is
// malformed or runs past the end of `s`.
constexpr size_t decodeUtf8(std::string_view s, size_t i, char32_t* cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  const size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || b0 >= 0xF8 || i + len > s.size()) return 0;
  char32_t v = b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  *cp = v;
  return len;
}

namespace cp866_detail {

// The Unicode glyph of every byte as the text screen shows it.
inline constexpr std::array<char32_t, 256> kGlyphs = [] {
  constexpr char32_t control[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  // 0xB0..0xDF: shades, box drawing and blocks.
  constexpr char32_t box[48] = {0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563,
                                0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
                                0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
                                0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
                                0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  constexpr char32_t tail[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  std::array<char32_t, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    if (b < 32)
      glyphs[b] = control[b];
    else if (b < 0x7F)
      glyphs[b] = static_cast<char32_t>(b);
    else if (b == 0x7F)
      glyphs[b] = 0x2302;
    else if (b < 0xB0)
      glyphs[b] = 0x0410 + static_cast<char32_t>(b - 0x80);  // А..Я, а..п
    else if (b < 0xE0)
      glyphs[b] = box[b - 0xB0];
    else if (b < 0xF0)
      glyphs[b] = 0x0440 + static_cast<char32_t>(b - 0xE0);  // р..я
    else
      glyphs[b] = tail[b - 0xF0];
  }
  return glyphs;
}();

// The byte of a character: ASCII as it is, then the upper half's glyphs, then
// the glyphs the screen shows for control codes; -1 when the code page lacks it.
constexpr int byteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int b = 0x80; b < 0x100; ++b)
    if (kGlyphs[b] == cp) return b;
  for (int b = 1; b < 0x80; ++b)
    if ((b < 32 || b == 0x7F) && kGlyphs[b] == cp) return b;
  return -1;
}

template <size_t N>
struct Utf8Literal {
  char bytes[N];
  consteval Utf8Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

// Not constexpr on purpose: reaching it while a _cp literal compiles is the
// compiler's error, and its name says why.
void character_missing_from_code_page_866_or_malformed_utf8();

template <size_t N>
struct Converted {
  std::array<char, N> bytes{};
  size_t size = 0;
};

template <size_t N>
consteval Converted<N> convert(const Utf8Literal<N>& s) {
  Converted<N> out;
  const std::string_view text(s.bytes, N - 1);
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t len = decodeUtf8(text, i, &cp);
    const int byte = len == 0 ? -1 : byteOf(cp);
    if (byte < 0) character_missing_from_code_page_866_or_malformed_utf8();
    out.bytes[out.size++] = static_cast<char>(byte);
    i += len;
  }
  return out;
}

}  // namespace cp866_detail

// The Unicode glyph of each CP866 byte as the text screen shows it, control codes included.
constexpr char32_t cp866Glyph(unsigned char byte) { return cp866_detail::kGlyphs[byte]; }

// CP866 text to UTF-8 for the host: bytes below 0x80 stay as they are (so line
// breaks and tabs keep their meaning), the upper half becomes its Cyrillic or box glyph.
std::string toUtf8(std::string_view cp866);
// The screen's view: every byte as its glyph, control codes included.
std::string screenToUtf8(std::string_view cp866);

// A UTF-8 text that code page 866 cannot hold: the byte position (from 0) of
// the first character it lacks, or of a malformed byte (character 0 then).
class EncodingError : public std::invalid_argument {
 public:
  EncodingError(size_t position, char32_t character);
  size_t position() const { return position_; }
  char32_t character() const { return character_; }
  // What is wrong without where: "the character € (U+20AC) is not in code page 866".
  const std::string& reason() const { return reason_; }

 private:
  size_t position_;
  char32_t character_;
  std::string reason_;
};

// UTF-8 to CP866 for texts a program hands to the library: throws
// EncodingError at the first character the code page lacks, or a malformed byte.
std::string fromUtf8(std::string_view utf8);
// The same for input that must not be changed: nothing when any character is
// malformed or missing from the code page.
std::optional<std::string> toCp866Exact(std::string_view utf8);
// UTF-8 from the host (messages, file names) to CP866 for showing: a character
// the code page lacks, or a malformed byte, shows as '?'.
std::string toCp866(std::string_view utf8);
// Host file names to CP866 and back. Names are usually UTF-8; a name that is not
// valid UTF-8 is taken as CP866 bytes already.
std::string hostNameToCp866(std::string_view host);

std::string encodeUtf8(char32_t cp);
// Whether a glyph the screen shows for a control code (☺ for 0x01, ♪ for 0x0D)
// may stand for its byte. Text that routines read keeps them out, since its
// control bytes have meanings of their own.
enum class ControlGlyphs { kIncluded, kExcluded };
// The CP866 byte whose glyph is `cp`, the upper half's before the control
// codes'; nothing when the code page has none.
std::optional<char> cp866ByteOf(char32_t cp, ControlGlyphs control = ControlGlyphs::kIncluded);
// Whether `s` reads as UTF-8 text rather than CP866: every sequence well formed
// (no overlong forms, surrogates or code points past U+10FFFF) and at least one
// beyond ASCII. With `mayBeCut`, a sequence cut short by the end of `s` is
// allowed, for a piece taken from a longer file.
bool looksLikeUtf8(std::string_view s, bool mayBeCut);

// The system's own texts inside this tree: `cp("Ошибка ")`, or `cp(message)`
// for a host text, where a missing character shows as '?' (toCp866).
inline std::string cp(std::string_view utf8) { return toCp866(utf8); }

inline namespace literals {

// "Склад"_cp: the CP866 bytes of a UTF-8 literal, converted at compile time; a
// character the code page lacks does not compile.
template <cp866_detail::Utf8Literal S>
std::string operator""_cp() {
  static constexpr auto converted = cp866_detail::convert(S);
  return std::string(converted.bytes.data(), converted.size);
}

}  // namespace literals

}  // namespace quern
