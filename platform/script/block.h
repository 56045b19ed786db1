// C++ callables as code blocks: a lambda serves wherever the library takes a
// block or a routine's name (a menu's key handler, a form field's validation).
//
//   quern::block([](const quern::Value& v) { return v.isNumber() && v.num() > 0; })
//
// The callable takes up to four values (`const Value&`, missing ones are NIL)
// or the argument list itself (`std::vector<Value>&`, for a block that hands
// new values back); it returns nothing (the block gives NIL), a bool, a
// number, a text (CP866) or a Value.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/routines.h"

namespace quern {

namespace block_detail {

inline Value toValue(Value v) { return v; }
inline Value toValue(bool b) { return Value(b); }
inline Value toValue(std::string s) { return Value(std::move(s)); }
template <class N>
requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) Value toValue(N n) {
  return Value::num(static_cast<double>(n));
}

template <size_t>
using ValueArg = const Value&;

template <class F, size_t... I>
constexpr bool takesValues(std::index_sequence<I...>) {
  return std::is_invocable_v<F&, ValueArg<I>...>;
}

template <class F, size_t... I>
Value call(F& f, const std::vector<Value>& args, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&, ValueArg<I>...>>) {
    f(arg(args, I)...);
    return Value();
  } else {
    return toValue(f(arg(args, I)...));
  }
}

template <class F, size_t N>
Value blockOf(F f) {
  if constexpr (N > 4) {
    static_assert(N <= 4, "a block takes up to four const Value& or one std::vector<Value>&");
    return Value();
  } else if constexpr (takesValues<F>(std::make_index_sequence<N>())) {
    return Value::makeBlock(
        [f = std::move(f)](std::vector<Value>& args) mutable { return call(f, args, std::make_index_sequence<N>()); });
  } else {
    return blockOf<F, N + 1>(std::move(f));
  }
}

}  // namespace block_detail

template <class F>
Value block(F f) {
  if constexpr (std::is_invocable_v<F&, std::vector<Value>&>) {
    return Value::makeBlock([f = std::move(f)](std::vector<Value>& args) mutable -> Value {
      if constexpr (std::is_void_v<std::invoke_result_t<F&, std::vector<Value>&>>) {
        f(args);
        return Value();
      } else {
        return block_detail::toValue(f(args));
      }
    });
  } else {
    return block_detail::blockOf<F, 0>(std::move(f));
  }
}

}  // namespace quern
