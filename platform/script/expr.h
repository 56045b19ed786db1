// Evaluation of expressions given as text: the configuration loader's numbers
// and the demo program's calls of any routine by name.
//
//   program  := expr { ";" expr }            (empty pieces are skipped)
//   expr     := NAME ":=" expr | or
//   or       := and { ".OR." and }
//   and      := not { ".AND." not }
//   not      := ".NOT." not | compare
//   compare  := sum { ("=" | "==" | "!=" | "<" | "<=" | ">" | ">=") sum }
//   sum      := product { ("+" | "-") product }
//   product  := unary { ("*" | "/") unary }
//   unary    := ("-" | "+") unary | primary
//   primary  := number | "text" | 'text' | .T. | .F. | NIL | "{" [expr {"," expr}] "}"
//             | "(" expr ")" | NAME "(" [arg {"," arg}] ")" | NAME
//             | IIF "(" expr "," expr "," expr ")"
//             | "{|" [NAME {"," NAME}] "|" [expr {"," expr}] "}"   (a code block)
//   arg      := [expr | "@" NAME]             (an empty argument is NIL)
//
// A code block's parameters are private variables while it runs; its value is
// the value of its last expression (NIL when it has none).
// The comparisons are those of compare.h: NIL equals only NIL, "abc" = "ab"
// holds and "abc" == "ab" does not, `<` and its kin order numbers, dates and
// texts. .AND., .OR. and .NOT. take logicals (letter case ignored); the right
// side of .AND. and .OR. is evaluated only when the left does not decide, and
// IIF evaluates only the value it chooses. A value of the wrong kind meets the
// argument error of its operator ("IIF" for a condition that is no logical).
// Texts are UTF-8 in the source and CP866 in the value. Names are upper-cased
// on their first ten characters, as the system compares them.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"

namespace quern {

// The text is not an expression; `position` counts bytes from 0.
class SyntaxError : public std::runtime_error {
 public:
  SyntaxError(const std::string& message, size_t position) : std::runtime_error(message), position_(position) {}
  size_t position() const { return position_; }

 private:
  size_t position_;
};

// A call names a routine the table does not hold.
class UnknownRoutine : public SyntaxError {
 public:
  UnknownRoutine(const std::string& name, size_t position)
      : SyntaxError("unknown routine " + name, position), name_(name) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// A parsed program. Parsing resolves every call, so an unknown routine is
// reported before anything runs.
class Expression {
 public:
  // Throws SyntaxError (or UnknownRoutine).
  static Expression parse(std::string_view text, const RoutineTable& routines);
  // Runs the expressions in order over the variables `vars` and returns the value of the last one.
  // Reading a variable that does not exist, and operands of the wrong kind, go
  // to the default error handling. `NAME := v` assigns the visible variable or
  // creates a public one; `@NAME` hands the routine's new value back to NAME.
  Value evaluate(Memvars& vars) const;

  struct Node;

 private:
  std::shared_ptr<const Node> root_;
};

// Parses and evaluates.
Value evaluate(std::string_view text, const RoutineTable& routines, Memvars& vars);

// An arithmetic expression of numbers, + - * / and parentheses, with unary
// signs; the same evaluator, without names. Division by zero yields 0.
// Nothing when the text is not such an expression.
std::optional<Value> evaluateArithmetic(std::string_view text);

// The value written the way the evaluator reads it back (CP866 text):
// "text", 12, 39.5, -3, .T., .F., NIL, {1, "a", {2}}, STOD("19990305"), STOD("").
// A form longer than 64 KiB is cut there and ends in "...".
std::string literalForm(const Value& v);

}  // namespace quern
