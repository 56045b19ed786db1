/*
 * Turns values into text laid out by a picture and turns edited text back into values. A picture
 * is split into function flags and a mask, the mask is fitted to the kind of value, and the value
 * is written into the mask's open positions. Typed characters are tested against a single mask
 * character, and reading back walks text and mask together. Both directions rely on the text
 * keeping the mask's positions, and on one shared test of which positions are open and which are
 * literals.
 */
#include "platform/ui/picture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/core/date.h"
#include "platform/core/number.h"
#include "platform/core/text.h"

namespace quern {
namespace {

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
// Latin letters and every Cyrillic letter of the code page: the ones that have a case.
bool isLetter(char c) { return upperChar(c) != c || lowerChar(c) != c; }
bool isDateLetter(char c) {
  char u = upperChar(c);
  return u == 'D' || u == 'M' || u == 'Y';
}

// The position of a number's decimal point in its mask, or npos.
size_t pointOf(const std::string& mask) { return mask.find('.'); }

std::string numberMask(const Number& n) {
  const int width = numberFieldWidth(n);
  // Width 8 with 2 decimals gives 99999.99. Decimals that leave no place before the point, such as
  // 2 in a width of 3, give plain 9s instead; this also keeps the subtraction below from going
  // negative.
  if (n.decimals <= 0 || n.decimals >= width - 1) return std::string(static_cast<size_t>(width), '9');
  return std::string(static_cast<size_t>(width - n.decimals - 1), '9') + '.' +
         std::string(static_cast<size_t>(n.decimals), '9');
}

std::string dateMask(std::string_view dateFormat) {
  std::string mask(dateFormat);
  for (char& c : mask)
    if (isDateLetter(c)) c = '9';
  return mask;
}

// A number in its mask: the whole part right-aligned in the positions before the
// point (the sign in front of it), the decimals after it; a number that does not
// fit fills its positions with asterisks.
std::string numberText(double value, const std::string& mask) {
  const size_t point = pointOf(mask);
  const size_t wholeEnd = point == std::string::npos ? mask.size() : point;
  size_t decimals = 0;
  for (size_t i = wholeEnd; i < mask.size(); ++i) decimals += editable(mask, i, Value::Kind::Number);
  // The largest double has 309 digits before the point, which leaves room for the point, 89
  // decimals and the closing zero byte.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.*f", static_cast<int>(decimals), std::fabs(value));
  std::string all = digits;
  std::string whole = all.substr(0, all.find('.'));
  std::string fraction = decimals ? all.substr(all.find('.') + 1) : "";
  // The sign is judged on the rounded digits: -0.004 with 2 decimals prints as 0.00 and gets no
  // minus.
  bool negative = value < 0 && all.find_first_not_of("0.") != std::string::npos;
  // A negative fraction gives up its leading zero to make room for the sign: -0.5 in the mask 9.9
  // shows as -.5 and not as asterisks.
  if (whole == "0" && decimals > 0) whole = negative ? "" : "0";
  if (negative) whole = "-" + whole;

  std::string out = mask;
  size_t wholeSlots = 0;
  for (size_t i = 0; i < wholeEnd; ++i) wholeSlots += editable(mask, i, Value::Kind::Number);
  if (whole.size() > wholeSlots) {
    for (size_t i = 0; i < out.size(); ++i)
      if (editable(mask, i, Value::Kind::Number)) out[i] = '*';
    return out;
  }
  // Right to left through the whole part; literals left of the first digit become blanks.
  size_t next = whole.size();
  // In the mask 999,999 the number 1234 keeps the comma, as the digit 1 is still to be placed when
  // the loop gets there; 234 has run out by then, so the comma turns blank.
  for (size_t i = wholeEnd; i-- > 0;) {
    if (editable(mask, i, Value::Kind::Number))
      out[i] = next > 0 ? whole[--next] : ' ';
    else if (next == 0)
      out[i] = ' ';
  }
  size_t f = 0;
  for (size_t i = wholeEnd; i < mask.size(); ++i)
    if (editable(mask, i, Value::Kind::Number)) out[i] = f < fraction.size() ? fraction[f++] : '0';
  return out;
}

std::optional<Value> numberFrom(const std::string& text, const std::string& mask, const Number& like) {
  const size_t point = pointOf(mask);
  std::string digits;
  bool negative = false;
  // Blanks, plus signs and literals are skipped and the digits close up, so "1,234" reads as 1234.
  // A minus counts wherever it stands in an open position.
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == point) {
      digits += '.';
      continue;
    }
    if (!editable(mask, i, Value::Kind::Number)) continue;
    char c = text[i];
    if (c == '-')
      negative = true;
    else if (isDigitChar(c))
      digits += c;
  }
  double v = digits.empty() || digits == "." ? 0 : std::strtod(digits.c_str(), nullptr);
  int decimals = 0;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < mask.size(); ++i) decimals += editable(mask, i, Value::Kind::Number);
  // The width comes from the old number, but the decimals are those of the mask.
  return Value(Number{negative ? -v : v, like.width, decimals});
}

std::optional<Value> dateFrom(const std::string& text, std::string_view format) {
  std::string day, month, year;
  bool blank = true;
  // Text and format are walked in step, so the format letter at an index says which part the
  // character belongs to; separators are passed over.
  for (size_t i = 0; i < format.size() && i < text.size(); ++i) {
    char letter = upperChar(format[i]);
    if (!isDateLetter(letter)) continue;
    if (text[i] != ' ') blank = false;
    (letter == 'D' ? day : letter == 'M' ? month : year) += text[i];
  }
  // A wholly blank field is a valid empty date, while a partly filled one must pass the checks
  // below or is refused.
  if (blank) return Value(Date{});
  auto number = [](const std::string& s) -> std::optional<int> {
    std::string t = allTrim(s);
    // Blanks around a part are allowed, so "5 " is day 5, but a blank between digits refuses the
    // date.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::atoi(t.c_str());
  };
  auto d = number(day), m = number(month), y = number(year);
  if (!d || !m || !y) return std::nullopt;
  // The size counts the year's positions, blanks included, not the digits typed: 25 under YY
  // becomes 1925, while "25  " under YYYY stays year 25.
  int fullYear = year.size() <= 2 ? 1900 + *y : *y;  // two digits are the 1900s, as the date shows them
  Date date = makeDate(fullYear, *m, *d);
  if (date.blank()) return std::nullopt;
  return Value(date);
}

}  // namespace

Picture parsePicture(std::string_view picture) {
  Picture p;
  std::string_view rest = picture;
  if (!rest.empty() && rest[0] == '@') {
    size_t end = rest.find(' ');
    // "@!S10 AAA" gives the functions "!S10" and the mask "AAA". Function letters not handled
    // below are ignored.
    std::string_view functions = rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    for (size_t i = 0; i < functions.size(); ++i) {
      char f = upperChar(functions[i]);
      if (f == '!')
        p.upper = true;
      else if (f == 'K')
        p.clearOnFirstKey = true;
      else if (f == 'S') {
        p.scrollWidth = leadingNumber(functions.substr(i + 1));
        while (i + 1 < functions.size() && isDigitChar(functions[i + 1])) ++i;
      }
    }
    // Without a blank after the functions the mask is empty, and editMask() then derives one from
    // the value where it can.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  p.mask = std::string(rest);
  return p;
}

long leadingNumber(std::string_view s) {
  long n = 0;
  for (char c : s) {
    if (!isDigitChar(c)) break;
    // Growth stops at six digits, so 1234567 gives 123456 and no input can overflow.
    if (n < 100000) n = n * 10 + (c - '0');  // wider than any screen: kept bounded
  }
  return n;
}

bool editable(const std::string& mask, size_t i, Value::Kind kind) {
  // An index past the end is simply not open, so callers may probe beyond the mask.
  if (i >= mask.size()) return false;
  char c = mask[i];
  // The same character can be open for one kind and a literal for another: # takes input in a
  // number but stands for itself in a date.
  switch (kind) {
    case Value::Kind::Number: return c == '9' || c == '#';
    case Value::Kind::Date: return c == '9';
    case Value::Kind::Logical: return c == 'L' || c == 'Y';
    default: return std::string_view("9#XANLY!").find(c) != std::string_view::npos;
  }
}

std::string editMask(const Value& v, const Picture& p, std::string_view dateFormat) {
  switch (v.kind()) {
    case Value::Kind::Number: return p.mask.empty() ? numberMask(v.number()) : p.mask;
    case Value::Kind::Date: return dateMask(dateFormat);
    case Value::Kind::Logical: return !p.mask.empty() && p.mask[0] == 'Y' ? "Y" : "L";
    case Value::Kind::Text: {
      std::string mask = p.mask;
      // A mask shorter than the text is padded so that no character is lost: "!!" with a text of
      // five becomes "!!XXX".
      if (mask.size() < v.text().size()) mask.append(v.text().size() - mask.size(), 'X');
      return mask;
    }
    default: return p.mask;
  }
}

std::string maskedText(const Value& v, const std::string& mask, const Picture& p, std::string_view dateFormat) {
  std::string out;
  switch (v.kind()) {
    case Value::Kind::Number: return numberText(v.num(), mask);
    case Value::Kind::Date: return formatDate(v.date(), dateFormat);
    case Value::Kind::Logical:
      if (mask == "Y") return v.logical() ? "Y" : "N";
      return v.logical() ? "T" : "F";
    case Value::Kind::Text: {
      const std::string& t = v.text();
      out = mask;
      for (size_t i = 0; i < mask.size(); ++i) {
        if (!editable(mask, i, Value::Kind::Text)) continue;
        // Characters are taken by index, so a text's character under a literal is skipped and the
        // mask's literal shows instead.
        char c = i < t.size() ? t[i] : ' ';
        out[i] = p.upper || mask[i] == '!' ? upperChar(c) : c;
      }
      return out;
    }
    default: return displayValue(v, dateFormat);
  }
}

std::optional<Value> valueFromMasked(const std::string& text, const std::string& mask, const Value& like,
                                     std::string_view dateFormat) {
  switch (like.kind()) {
    case Value::Kind::Number: return numberFrom(text, mask, like.number());
    case Value::Kind::Date: return dateFrom(text, dateFormat);
    // Any other character, a blank included, reads as false.
    case Value::Kind::Logical: return Value(!text.empty() && (upperChar(text[0]) == 'T' || upperChar(text[0]) == 'Y'));
    // A text keeps the literals: "12-34" edited under 99-99 is stored with its dash, which lines
    // up again when next shown.
    default: return Value(text);
  }
}

std::optional<char> acceptTyped(char maskChar, char typed, Value::Kind kind, bool upper) {
  char c = typed;
  bool ok = false;
  switch (maskChar) {
    // Signs pass here just for numbers, and a blank is refused, whereas # takes both for any kind.
    case '9': ok = isDigitChar(c) || (kind == Value::Kind::Number && (c == '-' || c == '+')); break;
    case '#': ok = isDigitChar(c) || c == ' ' || c == '-' || c == '+'; break;
    case 'A': ok = isLetter(c); break;
    case 'N': ok = isLetter(c) || isDigitChar(c); break;
    case '!':
      ok = true;
      c = upperChar(c);
      break;
    case 'L':
      c = upperChar(c);
      ok = c == 'T' || c == 'F' || c == 'Y' || c == 'N';
      break;
    case 'Y':
      c = upperChar(c);
      ok = c == 'Y' || c == 'N';
      break;
    default: ok = true; break;  // X
  }
  if (!ok) return std::nullopt;
  // Raising the case comes after the test, so it never decides whether a character is accepted.
  return upper ? upperChar(c) : c;
}

std::string transform(const Value& v, std::string_view picture, std::string_view dateFormat) {
  Picture p = parsePicture(picture);
  return maskedText(v, editMask(v, p, dateFormat), p, dateFormat);
}

}  // namespace quern
