// Code page 866: the system's text is CP866 bytes; the host speaks UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quern {

// The Unicode glyph of each CP866 byte as the text screen shows it, control codes included.
char32_t cp866Glyph(unsigned char byte);

// CP866 text to UTF-8 for the host: bytes below 0x80 stay as they are (so line
// breaks and tabs keep their meaning), the upper half becomes its Cyrillic or box glyph.
std::string toUtf8(std::string_view cp866);
// The screen's view: every byte as its glyph, control codes included.
std::string screenToUtf8(std::string_view cp866);
// UTF-8 to CP866; a character the code page lacks becomes '?', a malformed byte too.
std::string toCp866(std::string_view utf8);
// The same for input that must not be changed: nothing when any character is
// malformed or missing from the code page.
std::optional<std::string> toCp866Exact(std::string_view utf8);
// Host file names to CP866 and back. Names are usually UTF-8; a name that is not
// valid UTF-8 is taken as CP866 bytes already.
std::string hostNameToCp866(std::string_view host);

std::string encodeUtf8(char32_t cp);
// One UTF-8 sequence at s[i]: its length, with its code point in *cp; 0 when it is
// malformed or runs past the end of `s`.
size_t decodeUtf8(std::string_view s, size_t i, char32_t* cp);
// The CP866 byte whose glyph is `cp` (control-code glyphs included); nothing when
// the code page has none.
std::optional<char> cp866ByteOf(char32_t cp);
// Whether `s` reads as UTF-8 text rather than CP866: every sequence well formed
// (no overlong forms, surrogates or code points past U+10FFFF) and at least one
// beyond ASCII. With `mayBeCut`, a sequence cut short by the end of `s` is
// allowed, for a piece taken from a longer file.
bool looksLikeUtf8(std::string_view s, bool mayBeCut);

// Source files are UTF-8: `cp("Ошибка ")` gives the system's CP866 text.
inline std::string cp(std::string_view utf8) { return toCp866(utf8); }

}  // namespace quern
