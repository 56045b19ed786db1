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
std::string RUB(double amount);
// TENGE: the amount in tenge and tiyn; up to 999 999 999 999.99.
std::string TENGE(double amount);

// NEXTWORD: takes the first word off `s` (trimmed first); the word ends at the
// earliest character of `delims`, which goes with the word. `s` keeps the rest.
std::string NEXTWORD(std::string& s, std::string_view delims);

// ALLTRANS: replaces `search` by `replace` until no occurrence is left, searching
// from the start again after each replacement. Where that would never end (the
// replacement contains the search text, or the text keeps growing without
// settling), every occurrence of the original text is replaced once, left to right.
std::string ALLTRANS(std::string_view text, std::string_view search, std::string_view replace);

// DIVSTR: splits `text` into lines of exactly `len1` (first) and `len2` (later)
// characters, breaking at spaces. Missing widths: len1 = the text's length,
// len2 = len1. A width below 1 takes the rest of the text as one line, unpadded.
std::vector<std::string> DIVSTR(std::string_view text, std::optional<long> len1 = std::nullopt,
                                std::optional<long> len2 = std::nullopt);
// DIVSTR2: the variant that breaks at or before the width, keeps lines unpadded,
// then pads (or adds) lines 1 to `numLines` to their widths.
std::vector<std::string> DIVSTR2(std::string_view text, std::optional<long> len1, std::optional<long> len2,
                                 long numLines);

// CENTER: the column at which `s` stands centred between two columns; may be a half.
double CENTER(double leftCol, double rightCol, std::string_view s);
// NUMPOS: position (from 1) of the first decimal digit, 0 when none.
long NUMPOS(std::string_view s);

// PREPDATE: " 5 марта  1999 г."; the empty text for a date that the date format
// in force shows blank. Month names come from the list `monthes` (nominative,
// element m for month m); a list that is not one, too short, or holding a
// non-text name meets the argument error.
std::string PREPDATE(Date date, const Value& monthes);
// The same with the application's public MONTHES (argument error when undefined).
std::string PREPDATE(Date date);

// ADDBACKSLA: the trimmed path with a trailing backslash; "" for a blank path.
std::string ADDBACKSLA(std::string_view path);

// ALTKEY: the character code that the key of an Alt-key code types in the Latin
// or the Russian (code page 866) layout; any other code comes back unchanged.
int ALTKEY(int key, bool latin = false);
// ISALTKEY: 272 (Alt-Q, the lowest Alt-letter code) or more.
bool ISALTKEY(double key);

// APOS: index (from 1) of the first element exactly equal to `v`, 0 when none.
// Elements of another kind than `v` meet the argument error unless one is NIL.
size_t APOS(const Value& v, const ValueList& list);
// AEQUAL: same length and exactly equal elements, nested lists compared alike.
bool AEQUAL(const ValueList& a, const ValueList& b);

// COLORNUM: the attribute of one colour pair "FG/BG" (names N B G BG R RB GR W,
// "+" bright, letter case ignored): background index * 16 + foreground index.
// A name outside the list counts as W for the foreground and N for the
// background, and a text without "/" is the foreground on N, so the result is
// always an attribute from 0 to 255.
inline constexpr int kUnknownForeground = 7;
inline constexpr int kUnknownBackground = 0;
int COLORNUM(std::string_view colour);

// DECRYPT: each character c becomes (kDecryptKey - c) modulo 256; applied twice
// it gives the text back, so the same routine scrambles what is stored.
inline constexpr unsigned char kDecryptKey = 211;
std::string DECRYPT(std::string_view text);

// Registers RUB, TENGE, NEXTWORD, ALLTRANS, DIVSTR, DIVSTR2, CENTER, NUMPOS,
// PREPDATE, ADDBACKSLA, ALTKEY, ISALTKEY, APOS and AEQUAL. NEXTWORD assigns the
// rest of the text to its first argument, for callers that pass it by reference.
void registerStringRoutines(RoutineTable& table);

}  // namespace quern
