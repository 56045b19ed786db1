// An entry form of two fields, the quantity checked by a validation that
// refuses what is not above zero; the values are printed at the end.
//   entry_form [--headless [--keys LIST] [--screen]]
#include <quern/entry/entry.h>
#include <quern/platform/core/cp866.h>
#include <quern/platform/program/program.h>
#include <quern/platform/script/block.h>

#include <cstdio>
#include <string>

using namespace quern::literals;
using quern::Value;

// A field of the form: the variable's name, its kind, two unused, row and
// column, unused, picture, validation.
Value field(const char* name, int row, const char* picture, Value valid = Value()) {
  return Value::makeList({Value(name), Value("C"), Value(), Value(), Value::fixed(row), Value::fixed(30), Value(),
                          Value(picture), std::move(valid)});
}

int main(int argc, char** argv) {
  std::string goods;
  double quantity = 0;
  const int code = quern::runProgram(
      quern::typicalApplication(),
      [&] {
        // The form edits variables named by text.
        quern::memvars().declarePublic("GOODS", Value(std::string(12, ' ')));
        quern::memvars().declarePublic("QTY", Value::fixed(1));
        quern::console().writeAt(3, 10, "Товар"_cp);
        quern::console().writeAt(4, 10, "Количество"_cp);
        const Value form =
            Value::makeList({field("GOODS", 3, "@!"),
                             field("QTY", 4, "9999", quern::block([](const Value& v) { return v.num() > 0; }))});
        quern::SAYARRAY(form);
        quern::GETARRAY(form);
        goods = quern::visibleVariable("GOODS").text();
        quern::Value qty = quern::visibleVariable("QTY");
        quantity = qty.num();
        return 0;
      },
      quern::programOptions(argc, argv));
  std::printf("%s %g\n", quern::toUtf8(goods).c_str(), quantity);
  return code;
}
