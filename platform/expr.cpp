/*
 * Evaluates arithmetic text by recursive descent, computing while it reads. Each level calls the
 * next tighter one, sum to product to unary to literal, and a parenthesis leads from unary back to
 * sum; pos_ is the reading place they share. An empty optional at any level fails the whole parse.
 * evaluateArithmetic then adds the number of decimals to show, which decimalsOf takes from the
 * text.
 */
#include "platform/expr.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace quern {
namespace {

class Arithmetic {
 public:
  explicit Arithmetic(std::string_view s) : s_(s) {}

  std::optional<double> parse() {
    auto v = sum();
    skipBlanks();
    // Text left over makes the whole expression invalid: "1.2.3" stops before its second point.
    if (!v || pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void skipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool take(char c) {
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  std::optional<double> sum() {
    // Looping instead of recursing groups from the left: 8-3-2 is 5-2, so 3.
    auto v = product();
    while (v) {
      if (take('+')) {
        auto r = product();
        if (!r) return std::nullopt;
        *v += *r;
      } else if (take('-')) {
        auto r = product();
        if (!r) return std::nullopt;
        *v -= *r;
      } else {
        break;
      }
    }
    return v;
  }

  std::optional<double> product() {
    auto v = unary();
    while (v) {
      if (take('*')) {
        auto r = unary();
        if (!r) return std::nullopt;
        *v *= *r;
      } else if (take('/')) {
        auto r = unary();
        if (!r) return std::nullopt;
        *v = *r == 0 ? 0 : *v / *r;
      } else {
        break;
      }
    }
    return v;
  }

  std::optional<double> unary() {
    // Counts the unary calls now open, one for each enclosing sign or parenthesis and one for the
    // number itself, which bounds the stack. This return skips the decrement, but the whole parse
    // fails with it.
    if (++depth_ > 256) return std::nullopt;  // bounded nesting
    std::optional<double> v;
    if (take('-')) {
      // A sign binds tighter than * and may follow an operator: 2--3 gives 5.
      v = unary();
      if (v) *v = -*v;
    } else if (take('+')) {
      v = unary();
    } else if (take('(')) {
      v = sum();
      if (v && !take(')')) v = std::nullopt;
    } else {
      v = literal();
    }
    --depth_;
    return v;
  }

  std::optional<double> literal() {
    skipBlanks();
    size_t start = pos_;
    bool digits = false, point = false;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        digits = true;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
      ++pos_;
    }
    // "5." and ".5" are numbers, a lone point is not.
    if (!digits) return std::nullopt;
    return std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
  }

  std::string_view s_;
  size_t pos_ = 0;
  int depth_ = 0;
};

int decimalsOf(std::string_view text) {
  // The number of decimals the expression's literals carry, as its display keeps them.
  int best = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '.') continue;
    int n = 0;
    while (i + 1 + n < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1 + n]))) ++n;
    // The longest literal decides, not the result: 1.25+3.5 gives 2, and 1.5*1.5 gives 1.
    best = std::max(best, n);
  }
  return best;
}

}  // namespace

std::optional<Value> evaluateArithmetic(std::string_view text) {
  auto v = Arithmetic(text).parse();
  if (!v) return std::nullopt;
  return Value::num(*v, decimalsOf(text));
}

}  // namespace quern
