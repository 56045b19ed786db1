// Module STRING: amounts in words, string, date and key helpers, and the two
// array helpers APOS and AEQUAL. Texts in and out are code page 866 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/routines.h"

namespace quern {

// RUB: the amount in rubles and kopecks, in Russian words, e.g.
// "Один pубль 01 копейка". Amounts of 1 000 000 000 or more (after rounding to
// kopecks) and below -99 999 999.99 read "Ноль pублей ** копеек".
// \args `amount`, a number, rounded to kopecks
// \value the text in CP866
// \reads none
// \usage `RUB(21.01)` gives `"Двадцать один pубль 01 копейка"`
std::string RUB(double amount);
// TENGE: the amount in tenge and tiyn; up to 999 999 999 999.99.
// \args `amount`, a number, rounded to tiyn
// \value the text in CP866
// \reads none
// \usage `TENGE(2)` gives `"Два тенге 00 тиын"`
std::string TENGE(double amount);

// NEXTWORD: takes the first word off `s` (trimmed first); the word ends at the
// earliest character of `delims`, which goes with the word. `s` keeps the rest.
// \args `text`, by reference (`s` here): it keeps what follows the word; `delimiters`, the characters that end a word
// \value the word with its delimiter
// \reads none
// \usage `S := "  один, два"; NEXTWORD(@S, ", ")` gives `"один"`
std::string NEXTWORD(std::string& s, std::string_view delims);

// ALLTRANS: replaces `search` by `replace` until no occurrence is left, searching
// from the start again after each replacement. Where that would never end (the
// replacement contains the search text, or the text keeps growing without
// settling), every occurrence of the original text is replaced once, left to right.
// \args `text`; `search`, the text to replace; `replacement`, what takes its place
// \value the text after the replacements
// \reads none
// \usage `ALLTRANS("a-b-c", "-", "+")` gives `"a+b+c"`
std::string ALLTRANS(std::string_view text, std::string_view search, std::string_view replace);

// DIVSTR: splits `text` into lines of exactly `len1` (first) and `len2` (later)
// characters, breaking at spaces. Missing widths: len1 = the text's length,
// len2 = len1. A width below 1 takes the rest of the text as one line, unpadded.
// \args `text`; `width` (`len1` here), the first line's; `lastWidth` (`len2`), the later lines'
// \value a list of the lines
// \reads none
// \usage `DIVSTR("один два три", 8)` gives `{"один два", "три     "}`
std::vector<std::string> DIVSTR(std::string_view text, std::optional<long> len1 = std::nullopt,
                                std::optional<long> len2 = std::nullopt);
// DIVSTR2: the variant that breaks at or before the width, keeps lines unpadded,
// then pads (or adds) lines 1 to `numLines` to their widths.
// \args `text`; `width` and `lastWidth` (`len1`, `len2` here) as for DIVSTR; `lines` (`numLines`), how many lines to
//   give at least
// \value a list of the lines
// \reads none
// \usage `DIVSTR2("один два три", 8, 8, 2)` gives `{"один    ", "два три "}`
std::vector<std::string> DIVSTR2(std::string_view text, std::optional<long> len1, std::optional<long> len2,
                                 long numLines);

// CENTER: the column at which `s` stands centred between two columns; may be a half.
// \args `leftCol`, `rightCol`, the columns; `text` (`s` here)
// \value the column, a number
// \reads none
// \usage `CENTER(0, 79, "abcd")` gives `38.5`
double CENTER(double leftCol, double rightCol, std::string_view s);
// NUMPOS: position (from 1) of the first decimal digit, 0 when none.
// \args `text` (`s` here)
// \value the position, a number
// \reads none
// \usage `NUMPOS("дом 12")` gives `5`
long NUMPOS(std::string_view s);

// STOD: the date of a text "YYYYMMDD"; the blank date for an empty, blank or invalid one.
// \args `yyyymmdd`, eight digits
// \value the date
// \reads none
// \usage `STOD("19990305")`, the date of 5 March 1999
Date STOD(std::string_view yyyymmdd);

// PREPDATE: " 5 марта  1999 г."; the empty text for a date that the date format
// in force shows blank. Month names come from the list `monthes` (nominative,
// element m for month m); a list that is not one, too short, or holding a
// non-text name meets the argument error.
// \args `date`; from C++ also `monthes`, the month names in place of the public MONTHES
// \value the text, "" for a blank date
// \reads MONTHES (the one-argument form)
// \usage `PREPDATE(STOD("19990305"))` gives `" 5 марта  1999 г."`
std::string PREPDATE(Date date, const Value& monthes);
// The same with the application's public MONTHES (argument error when undefined).
std::string PREPDATE(Date date);

// ADDBACKSLA: the trimmed path with a trailing backslash; "" for a blank path.
// \args `folder` (`path` here)
// \value the folder name ending in a backslash
// \reads none
// \usage `ADDBACKSLA(" C:\BASE ")` gives `"C:\BASE\"`
std::string ADDBACKSLA(std::string_view path);

// ALTKEY: the character code that the key of an Alt-key code types in the Latin
// or the Russian (code page 866) layout; any other code comes back unchanged.
// \args `key`, the key code; `latin`, .T. for the Latin layout (default Russian)
// \value the character code, or the key unchanged
// \reads none
// \usage `ALTKEY(286, .T.)` gives `97`
int ALTKEY(int key, bool latin = false);
// ISALTKEY: 272 (Alt-Q, the lowest Alt-letter code) or more.
// \args `key`, the key code
// \value .T. for an Alt key
// \reads none
// \usage `ISALTKEY(286)` gives `.T.`
bool ISALTKEY(double key);

// APOS: index (from 1) of the first element exactly equal to `v`, 0 when none.
// Elements of another kind than `v` meet the argument error unless one is NIL.
// \args `value` (`v` here); `list`
// \value the position from 1, 0 when absent
// \reads none
// \usage `APOS(2, {1, 2, 3})` gives `2`
size_t APOS(const Value& v, const ValueList& list);
// AEQUAL: same length and exactly equal elements, nested lists compared alike.
// \args `list1`, `list2` (`a`, `b` here)
// \value .T. when equal
// \reads none
// \usage `AEQUAL({1, {2}}, {1, {2}})` gives `.T.`
bool AEQUAL(const ValueList& a, const ValueList& b);

// What COLORNUM counts a colour name outside its list as.
inline constexpr int kUnknownForeground = 7;
inline constexpr int kUnknownBackground = 0;
// COLORNUM: the attribute of one colour pair "FG/BG" (names N B G BG R RB GR W,
// "+" bright, letter case ignored): background index * 16 + foreground index.
// A name outside the list counts as W for the foreground and N for the
// background, and a text without "/" is the foreground on N, so the result is
// always an attribute from 0 to 255.
// \args `colour`, a pair such as "W+/B"
// \value the attribute, 0 to 255
// \reads none
// \usage `COLORNUM("W+/B")` gives `31`
int COLORNUM(std::string_view colour);

// DECRYPT's key.
inline constexpr unsigned char kDecryptKey = 211;
// DECRYPT: each character c becomes (kDecryptKey - c) modulo 256; applied twice
// it gives the text back, so the same routine scrambles what is stored.
// \args `text`
// \value the text unscrambled (or scrambled)
// \reads none
// \usage `DECRYPT(DECRYPT("abc"))` gives `"abc"`
std::string DECRYPT(std::string_view text);

// Registers RUB, TENGE, NEXTWORD, ALLTRANS, DIVSTR, DIVSTR2, CENTER, NUMPOS,
// PREPDATE, ADDBACKSLA, ALTKEY, ISALTKEY, APOS and AEQUAL. NEXTWORD assigns the
// rest of the text to its first argument, for callers that pass it by reference.
void registerStringRoutines(RoutineTable& table);

}  // namespace quern
