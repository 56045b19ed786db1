// RUB and TENGE: amounts of money in Russian words.
//
// Both read the amount through its fixed-width amount text (STR(amount, 12, 2)
// in RUB, 15 in TENGE), three characters a group. Everything is decided on that
// text, not on the number: a minus sign or an asterisk in a digit place counts
// as 0, which is how negative and too-large amounts come out.
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/core/text.h"
#include "strings/strings.h"

namespace quern {
namespace {

// The amount as STR(amount, width, 2): right-aligned, rounded half up on the
// decimal digits (0.125 -> 0.13, 1.005 -> 1.01, as the amount is written rather
// than as it is stored in binary), asterisks when it does not fit.
std::string amountText(double amount, int width) {
  const std::string stars(static_cast<size_t>(width), '*');
  // Beyond 1e15 nothing fits in 15 characters; it also keeps the digits short.
  if (!std::isfinite(amount) || std::fabs(amount) >= 1e15) return stars;
  char buf[400];
  // The shortest decimal text that reads back as the same number.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::fixed);
  if (ec != std::errc()) return stars;
  std::string_view digits(buf, static_cast<size_t>(end - buf));
  size_t point = digits.find('.');
  std::string whole(digits.substr(0, point));
  std::string fraction = point == std::string_view::npos ? "" : std::string(digits.substr(point + 1));
  fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
  bool roundUp = fraction[2] >= '5';
  std::string cents = fraction.substr(0, 2);
  // Carry from the cents into the whole part.
  std::string number = whole + cents;
  if (roundUp) {
    size_t i = number.size();
    while (i > 0 && number[i - 1] == '9') number[--i] = '0';
    if (i == 0) {
      number.insert(number.begin(), '1');
    } else {
      ++number[i - 1];
    }
  }
  std::string out = number.substr(0, number.size() - 2) + "." + number.substr(number.size() - 2);
  bool zero = number.find_first_not_of('0') == std::string::npos;
  if (amount < 0 && !zero) out.insert(out.begin(), '-');
  if (static_cast<int>(out.size()) > width) return stars;
  return padLeft(out, width);
}

int digitOf(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// A group's value as its text reads (leading blanks, a sign, digits): only
// whether it is zero matters, so "  -" and "***" are zero and " -1" is not.
bool readsAsZero(std::string_view group) {
  size_t i = 0;
  while (i < group.size() && group[i] == ' ') ++i;
  if (i < group.size() && (group[i] == '-' || group[i] == '+')) ++i;
  for (; i < group.size() && group[i] >= '0' && group[i] <= '9'; ++i)
    if (group[i] != '0') return false;
  return true;
}

// Words whose er is stored as the Latin p (0x70), as the results carry it.
std::string stored(std::string_view utf8) {
  std::string s = cp(utf8);
  const char er = cp("р")[0];
  for (char& c : s)
    if (c == er) c = 'p';
  return s;
}

struct NumberWords {
  std::array<std::string, 10> hundreds, tens, teens, units;
  std::string stemEndingOne, stemEndingOneFeminine, stemEndingTwo, stemEndingTwoFeminine;
  std::string zero;
  NumberWords() {
    const char* h[] = {"",        "сто",      "двести",  "триста",    "четыреста",
                       "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};
    const char* t[] = {"",          "десять",     "двадцать",  "тридцать",    "сорок",
                       "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
    const char* tn[] = {"десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
                        "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
    // 1 and 2 are stems, completed by the gender of the word they count.
    const char* u[] = {"", "од", "дв", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
    for (int d = 0; d < 10; ++d) {
      hundreds[d] = stored(h[d]);
      tens[d] = stored(t[d]);
      teens[d] = stored(tn[d]);
      units[d] = stored(u[d]);
    }
    stemEndingOne = cp("ин");
    stemEndingOneFeminine = cp("на");
    stemEndingTwo = cp("а");
    stemEndingTwoFeminine = cp("е");
    zero = cp("ноль");
  }
};

const NumberWords& numberWords() {
  static const NumberWords words;
  return words;
}

using Forms = std::array<std::string, 3>;  // after 1; after 2, 3, 4; after anything else

struct Currency {
  int width;                  // of the amount text
  std::vector<Forms> orders;  // one per group, highest first; the last is the currency word
  size_t thousandsGroup;      // the group whose 1 and 2 are feminine
  std::string fraction;       // " копе" or " тиын"
};

const Currency& rubles() {
  static const Currency c{12,
                          {{stored("миллион"), stored("миллиона"), stored("миллионов")},
                           {stored("тысяча"), stored("тысячи"), stored("тысяч")},
                           {stored("рубль"), stored("рубля"), stored("рублей")}},
                          1,
                          cp(" копе")};
  return c;
}

const Currency& tenge() {
  // The billion words keep the Cyrillic er: they are not stored like the rest.
  static const Currency c{15,
                          {{cp("миллиард"), cp("миллиарда"), cp("миллиардов")},
                           {stored("миллион"), stored("миллиона"), stored("миллионов")},
                           {stored("тысяча"), stored("тысячи"), stored("тысяч")},
                           {cp("тенге"), cp("тенге"), cp("тенге")}},
                          2,
                          cp(" тиын")};
  return c;
}

// Steps 2 to 4 for either currency: the integer part in words, each word after
// one space, then "ноль" in front when the text shows no number word.
std::string integerInWords(const std::string& amount, const Currency& c) {
  const NumberWords& w = numberWords();
  std::string result;
  result.reserve(192);
  auto append = [&](const std::string& word) {
    if (word.empty()) return;
    result += ' ';
    result += word;
  };
  const size_t groups = c.orders.size();
  for (size_t g = 0; g < groups; ++g) {
    std::string_view group = std::string_view(amount).substr(g * 3, 3);
    const bool unitsGroup = g + 1 == groups;
    if (!unitsGroup && readsAsZero(group)) continue;
    const char hundreds = group[0], tens = group[1], units = group[2];
    if (digitOf(hundreds) > 0) append(w.hundreds[digitOf(hundreds)]);
    int form;
    if (tens == '1') {
      append(w.teens[digitOf(units)]);
      form = 2;
    } else {
      append(w.tens[digitOf(tens)]);
      append(w.units[digitOf(units)]);
      const bool feminine = g == c.thousandsGroup;
      if (units == '1') result += feminine ? w.stemEndingOneFeminine : w.stemEndingOne;
      if (units == '2') result += feminine ? w.stemEndingTwoFeminine : w.stemEndingTwo;
      form = units == '1' ? 0 : (units >= '2' && units <= '4') ? 1 : 2;
    }
    append(c.orders[g][form]);
  }
  // The zero test is made on the text: characters 2 to 4 begin the currency word.
  if (substr(result, 2, 3) == left(c.orders.back()[2], 3)) result = w.zero + result;
  return result;
}

void upperFirst(std::string& s) {
  if (!s.empty()) s[0] = upperChar(s[0]);
}

}  // namespace

std::string RUB(double amount) {
  const Currency& c = rubles();
  const std::string text = amountText(amount, c.width);
  std::string result = allTrim(integerInWords(text, c));
  result += " " + text.substr(10, 2) + c.fraction;
  upperFirst(result);
  static const std::string many = cp("ек"), one = cp("йка"), few = cp("йки");
  const char kopTens = text[10], kopUnits = text[11];
  if (kopTens == '1') {
    result += many;
  } else if (kopUnits == '1') {
    result += one;
  } else if (kopUnits >= '2' && kopUnits <= '4') {
    result += few;
  } else {
    result += many;
  }
  return result;
}

std::string TENGE(double amount) {
  const Currency& c = tenge();
  const std::string text = amountText(amount, c.width);
  std::string result = integerInWords(text, c);
  result += " " + text.substr(13, 2) + c.fraction;
  result = allTrim(result);
  upperFirst(result);
  return result;
}

}  // namespace quern
