// The dynamic value of the system's few dynamically typed places: configuration
// values, variables named by text, list helpers, form lists, expression results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace quern {

// A calendar date as a Julian day number; 0 is the blank date.
struct Date {
  int64_t julian = 0;
  bool blank() const { return julian == 0; }
  friend bool operator==(Date, Date) = default;
};

// A number with its display width: fixed (10 for directory sizes, the constants
// 0 and 1 and text positions) or none (0: results of arithmetic).
struct Number {
  double value = 0;
  int width = 0;
  int decimals = 0;  // digits shown after the point
};

class Value;
using ValueList = std::vector<Value>;
// Lists have reference semantics: callers see their arrays rewritten in place.
using ListRef = std::shared_ptr<ValueList>;
using BlockRef = std::shared_ptr<const std::function<Value(std::vector<Value>&)>>;

class Value {
 public:
  enum class Kind { Nil, Text, Number, Logical, Date, List, Block };

  Value() = default;
  Value(std::string text) : v_(std::move(text)) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(bool logical) : v_(logical) {}
  // Only a bool makes a logical: an int, a double or a char would become .T.
  // without a word. Numbers are made with num() or fixed(), texts from a string.
  template <typename T>
  requires std::is_arithmetic_v<T> &&(!std::is_same_v<T, bool>)Value(T) = delete;
  // Nor does a pointer other than a text's become a logical.
  Value(std::nullptr_t) = delete;
  template <typename T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char>) Value(T*)
  = delete;
  Value(Date date) : v_(date) {}
  Value(Number number) : v_(number) {}
  Value(ListRef list) : v_(std::move(list)) {}
  Value(BlockRef block) : v_(std::move(block)) {}

  // A number without fixed width, as arithmetic gives.
  static Value num(double v, int decimals = 0) { return Value(Number{v, 0, decimals}); }
  // A number with a fixed display width (sizes from a listing, constants, positions).
  static Value fixed(double v, int width = 10) { return Value(Number{v, width, 0}); }
  static Value makeList(ValueList items = {}) { return Value(std::make_shared<ValueList>(std::move(items))); }
  static Value makeBlock(std::function<Value(std::vector<Value>&)> f) {
    return Value(std::make_shared<const std::function<Value(std::vector<Value>&)>>(std::move(f)));
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNil() const { return kind() == Kind::Nil; }
  bool isText() const { return kind() == Kind::Text; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isLogical() const { return kind() == Kind::Logical; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isList() const { return kind() == Kind::List; }
  bool isBlock() const { return kind() == Kind::Block; }

  // Accessors; the caller checks the kind first (a wrong kind is the caller's argument error).
  const std::string& text() const { return std::get<std::string>(v_); }
  std::string& text() { return std::get<std::string>(v_); }
  const Number& number() const { return std::get<Number>(v_); }
  double num() const { return std::get<Number>(v_).value; }
  bool logical() const { return std::get<bool>(v_); }
  Date date() const { return std::get<Date>(v_); }
  const ListRef& list() const { return std::get<ListRef>(v_); }
  const BlockRef& block() const { return std::get<BlockRef>(v_); }

  Value call(std::vector<Value> args) const { return (*block())(args); }

 private:
  using Storage = std::variant<std::monostate, std::string, Number, bool, Date, ListRef, BlockRef>;
  // kind() is the variant's index: the kinds name its alternatives in their order.
  template <Kind k, typename T>
  static constexpr bool kHolds = std::is_same_v<std::variant_alternative_t<static_cast<size_t>(k), Storage>, T>;
  static_assert(std::variant_size_v<Storage> == 7 && kHolds<Kind::Nil, std::monostate> &&
                kHolds<Kind::Text, std::string> && kHolds<Kind::Number, Number> && kHolds<Kind::Logical, bool> &&
                kHolds<Kind::Date, Date> && kHolds<Kind::List, ListRef> && kHolds<Kind::Block, BlockRef>);

  Storage v_;
};

const char* kindName(Value::Kind kind);

// Empty: NIL, 0, .F., a list without elements, a text of only blanks (space, tab, CR, LF).
bool isEmpty(const Value& v);
// Ordinary equality (`=`) with exact comparison off: a text equals another that it begins with.
bool valueEquals(const Value& a, const Value& b);
// Exact equality (`==`): same kind and, for texts, same length and characters.
bool valueExactlyEquals(const Value& a, const Value& b);

}  // namespace quern
