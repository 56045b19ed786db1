// String, date and key helpers of module STRING.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"
#include "strings/strings.h"

namespace quern {

std::string NEXTWORD(std::string& s, std::string_view delims) {
  s = allTrim(s);
  // The first place any delimiter stands, in one pass over each text: a search
  // per delimiter costs the text's length times theirs.
  std::array<bool, 256> isDelimiter{};
  for (char d : delims) isDelimiter[static_cast<unsigned char>(d)] = true;
  size_t cut = std::string::npos;
  for (size_t i = 0; i < s.size() && cut == std::string::npos; ++i)
    if (isDelimiter[static_cast<unsigned char>(s[i])]) cut = i;
  // The delimiter leaves with the word but is not part of it.
  std::string word = cut == std::string::npos ? s : s.substr(0, cut);
  s.erase(0, cut == std::string::npos ? s.size() : cut + 1);
  return allTrim(word);
}

namespace {

// Every occurrence replaced once, left to right, never looking at inserted text.
std::string replaceOnce(std::string_view text, std::string_view search, std::string_view replace) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find(search, from)) != std::string_view::npos; from = at + search.size()) {
    out.append(text.substr(from, at - from));
    out.append(replace);
  }
  out.append(text.substr(from));
  return out;
}

// Repeatedly replaces the leftmost occurrence, without searching from the
// start again: `done` holds no occurrence, and the characters are moved over
// one at a time, so the first occurrence to complete at the end of `done` is
// the leftmost one, also when it begins before a replacement just put back in
// front. `pending` holds the rest reversed, so that a replacement goes in front
// of it cheaply. Gives up (nullopt) after `maxSteps` replacements or when the
// text grows past `maxLength`.
std::optional<std::string> replaceUntilGone(std::string_view text, std::string_view search, std::string_view replace,
                                            size_t maxSteps, size_t maxLength) {
  std::string done;
  std::string pending(text.rbegin(), text.rend());
  const size_t m = search.size();
  size_t steps = 0;
  while (!pending.empty()) {
    done.push_back(pending.back());
    pending.pop_back();
    if (done.size() < m || done.back() != search.back() || std::string_view(done).substr(done.size() - m) != search)
      continue;
    if (++steps > maxSteps) return std::nullopt;
    done.resize(done.size() - m);
    pending.append(replace.rbegin(), replace.rend());
    if (done.size() + pending.size() > maxLength) return std::nullopt;
  }
  return done;
}

}  // namespace

std::string ALLTRANS(std::string_view text, std::string_view search, std::string_view replace) {
  if (search.empty()) return std::string(text);
  // Each pass would find the search text again inside its own replacement.
  if (replace.find(search) != std::string_view::npos) return replaceOnce(text, search, replace);
  // A shorter replacement shortens the text at every step, so this ends.
  if (replace.size() < search.size()) return *replaceUntilGone(text, search, replace, SIZE_MAX, SIZE_MAX);
  // Otherwise a replacement can rebuild an occurrence in front of itself for
  // ever (text "aab", "ab" by "bbaa"). Past a generous budget of replacements
  // or of text length, treat the pair as one that never ends.
  const size_t maxSteps = (size_t{1} << 22) + 8 * text.size();
  const size_t maxLength = (size_t{1} << 20) + 16 * (text.size() + replace.size());
  if (auto out = replaceUntilGone(text, search, replace, maxSteps, maxLength)) return *out;
  return replaceOnce(text, search, replace);
}

namespace {

size_t firstNotBlank(std::string_view s, size_t from) {
  while (from < s.size() && isBlankChar(s[from])) ++from;
  return from;
}

}  // namespace

std::vector<std::string> DIVSTR(std::string_view text, std::optional<long> len1, std::optional<long> len2) {
  const long first = len1.value_or(static_cast<long>(text.size()));
  const long later = len2.value_or(first);
  std::vector<std::string> lines;
  uint64_t made = 0;  // bytes of the lines so far, which the widths can make huge
  // The rest of the text is text.substr(from); it is walked, not copied.
  for (size_t from = 0; from < text.size();) {
    const long w = lines.empty() ? first : later;
    std::string_view rest = text.substr(from);
    if (w < 1) {
      // No line of that width ever takes a character.
      lines.emplace_back(rest);
      break;
    }
    // Break at the last space at or before w + 1; places beyond the end hold none.
    long pos = std::min<long>(w + 1, static_cast<long>(rest.size()));
    while (pos > 0 && rest[static_cast<size_t>(pos - 1)] != ' ') --pos;
    if (pos == 0) pos = w;
    made += static_cast<uint64_t>(w);
    checkSize(made, op::kDivStr);
    lines.push_back(padRight(left(rest, pos), w));
    from = firstNotBlank(text, std::min(text.size(), from + static_cast<size_t>(pos)));
  }
  return lines;
}

std::vector<std::string> DIVSTR2(std::string_view text, std::optional<long> len1, std::optional<long> len2,
                                 long numLines) {
  const long first = len1.value_or(static_cast<long>(text.size()));
  const long later = len2.value_or(first);
  // The padded lines are asked for outright: more than a routine may make is
  // the memory error before any is made.
  if (numLines > 0) {
    const double padded = static_cast<double>(std::max(first, 0L)) +
                          static_cast<double>(numLines - 1) * static_cast<double>(std::max(later, 0L) + sizeof(Value));
    if (padded > static_cast<double>(kMaxTextLength)) memoryError(op::kDivStr2);
  }
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const long w = lines.empty() ? first : later;
    std::string_view rest = text.substr(from);
    if (w < 1) {
      lines.emplace_back(rest);
      break;
    }
    // A rest shorter than the width is padded first, so it ends in a space and
    // becomes one line.
    if (static_cast<long>(rest.size()) < w) {
      checkSize(static_cast<uint64_t>(w), op::kDivStr2);
      lines.push_back(padRight(rest, w));
      break;
    }
    long pos = w;
    while (pos >= 1 && rest[static_cast<size_t>(pos - 1)] != ' ') --pos;
    if (pos == 0) pos = w;
    lines.emplace_back(rest.substr(0, static_cast<size_t>(pos)));
    from = firstNotBlank(text, from + static_cast<size_t>(pos));
  }
  for (long i = 1; i <= numLines; ++i) {
    if (static_cast<long>(lines.size()) < i) lines.emplace_back();
    const long w = i == 1 ? first : later;
    // A width below 1 would cut the line to nothing; it stays as split.
    if (w >= 1) lines[static_cast<size_t>(i - 1)] = padRight(lines[static_cast<size_t>(i - 1)], w);
  }
  return lines;
}

double CENTER(double leftCol, double rightCol, std::string_view s) {
  return leftCol + (rightCol - leftCol - static_cast<double>(s.size())) / 2 + 1;
}

long NUMPOS(std::string_view s) {
  size_t at = s.find_first_of("0123456789");
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

Date STOD(std::string_view yyyymmdd) { return dateFromDtos(yyyymmdd); }

std::string PREPDATE(Date date, const Value& monthes) {
  QUERN_ROUTINE("PREPDATE");
  // Both date formats that the run settings choose show a blank date so.
  if (formatDate(date, settings().dateFormat()).starts_with("  .  .  ")) return "";
  int year, month, day;
  splitDate(date, &year, &month, &day);
  if (!monthes.isList()) argumentError(op::kMonthes);
  const ValueList& names = *monthes.list();
  if (month < 1 || static_cast<size_t>(month) > names.size()) argumentError(op::kMonthName);
  const Value& nominative = names[static_cast<size_t>(month) - 1];
  if (!nominative.isText()) argumentError(op::kAllTrim);
  std::string name = allTrim(nominative.text());
  // The genitive: март -> марта, август -> августа, май -> мая, январь -> января.
  if (month == 3 || month == 8) {
    name += cp("а ");
  } else {
    name = left(name, static_cast<long>(name.size()) - 1) + cp("я ");
  }
  char dayText[16], yearText[16];
  std::snprintf(dayText, sizeof dayText, "%2d", day);
  std::snprintf(yearText, sizeof yearText, "%4d", year);
  return std::string(dayText) + " " + name + " " + yearText + cp(" г.");
}

std::string PREPDATE(Date date) {
  // A missing MONTHES is no list: the same argument error, unless the date is blank.
  const Value* monthes = memvars().find("MONTHES");
  return PREPDATE(date, monthes != nullptr ? *monthes : Value());
}

std::string ADDBACKSLA(std::string_view path) {
  std::string p = allTrim(path);
  if (!p.empty() && p.back() != '\\') p += '\\';
  return p;
}

namespace {

// ALT, LAT and RUS: an Alt-key code (256 + scan code) and the character that
// key types in the Latin and in the Russian layout (code page 866). The ] and
// grave keys give [ and ъ in the Russian column, and ё has no row; kept as the
// keyboard driver in use maps them.
struct AltKeyRow {
  int alt, lat, rus;
};
constexpr std::array<AltKeyRow, 47> kAltKeys{{
    {296, 39, 237},  {307, 44, 161},  {386, 45, 45},   {308, 46, 238},  {309, 47, 47},   {385, 48, 48},
    {376, 49, 49},   {377, 50, 50},   {378, 51, 51},   {379, 52, 52},   {380, 53, 53},   {381, 54, 54},
    {382, 55, 55},   {383, 56, 56},   {384, 57, 57},   {295, 59, 166},  {387, 61, 61},   {282, 91, 229},
    {299, 92, 92},   {283, 93, 91},   {297, 96, 234},  {286, 97, 228},  {304, 98, 168},  {302, 99, 225},
    {288, 100, 162}, {274, 101, 227}, {289, 102, 160}, {290, 103, 175}, {291, 104, 224}, {279, 105, 232},
    {292, 106, 174}, {293, 107, 171}, {294, 108, 164}, {306, 109, 236}, {305, 110, 226}, {280, 111, 233},
    {281, 112, 167}, {272, 113, 169}, {275, 114, 170}, {287, 115, 235}, {276, 116, 165}, {278, 117, 163},
    {303, 118, 172}, {273, 119, 230}, {301, 120, 231}, {277, 121, 173}, {300, 122, 239},
}};

}  // namespace

int ALTKEY(int key, bool latin) {
  for (const AltKeyRow& row : kAltKeys)
    if (row.alt == key) return latin ? row.lat : row.rus;
  return key;
}

bool ISALTKEY(double key) { return key >= 272; }

}  // namespace quern
