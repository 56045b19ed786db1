// The system's text rules, once: positions from 1, substrings with 0 and negative
// starts, its trim, `=` versus `==`, upper/lower over code page 866.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quern {

// The longest text (and the most bytes of one result) a routine of the system
// makes: a caller asking for more meets the memory error instead of taking the
// machine's memory. Far beyond any line, window or form a text screen uses.
inline constexpr size_t kMaxTextLength = size_t{1} << 24;

bool isBlankChar(char c);              // space, tab, CR, LF
bool isBlankText(std::string_view s);  // only blanks (the empty text too)

std::string trimLeft(std::string_view s);   // drops leading space, tab, CR, LF
std::string trimRight(std::string_view s);  // drops trailing spaces only
std::string allTrim(std::string_view s);    // both of the above

// SUBSTR: start counts from 1; 0 means 1; negative counts from the end;
// a missing length runs to the end; a length of 0 or less gives "".
std::string substr(std::string_view s, long start, std::optional<long> length = std::nullopt);
std::string left(std::string_view s, long n);
std::string right(std::string_view s, long n);
// Position (from 1) of the first occurrence of needle, 0 when absent or needle is empty.
long at(std::string_view needle, std::string_view haystack);

std::string padRight(std::string_view s, long width, char fill = ' ');  // cut or padded to width
std::string padLeft(std::string_view s, long width, char fill = ' ');
// A name in a column of `width`: padded when it fits; a longer one keeps its
// end (where names of one series differ, and the extension) behind `cut`, so
// that a cut name never passes for a whole one.
std::string fitKeepingEnd(std::string_view s, long width, std::string_view cut = "...");

char upperChar(char c);  // Latin a-z and every Cyrillic letter of code page 866
char lowerChar(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// The text with its control bytes (below 20h, and 7Fh) written as `\xHH`, for a
// diagnostic that echoes what it was given: an escape sequence in a name must
// not reach the terminal as one.
std::string escapeControls(std::string_view s);

// `=` with exact comparison off: a equals b when a begins with b (everything equals "").
bool textEquals(std::string_view a, std::string_view b);
// `<` and its kin with exact comparison off: a is cut to b's length first, so a
// text that begins with b compares equal to it; then byte by byte, a shorter
// text before a longer one. Negative, zero or positive, as a comes first, equal, after.
int textOrder(std::string_view a, std::string_view b);

}  // namespace quern
