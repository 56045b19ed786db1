// The values of a table's fields as quern-browse shows and exports them.
#pragma once

#include <quern/platform/table/reader.h>

#include <string>

namespace quern::browse {

// Columns a field takes on the screen.
int screenWidth(const dbf::Field& f);
// The field of the loaded record as the screen shows it (CP866, converted from
// the table's code page), cut or padded to screenWidth. A memo field shows its
// length ("мемо 1234"), or blanks when the record has none.
std::string screenText(table::TableReader& r, size_t field);
// The whole value for the record window and for Find: texts from the table's
// code page, numbers, dates and logicals as the system shows them, memo
// contents up to `memoLimit` bytes.
std::string fullText(table::TableReader& r, size_t field, size_t memoLimit);
// The field's value for a CSV file, in UTF-8: texts without their trailing
// blanks, numbers as written, dates YYYY-MM-DD, logicals T or F (empty when
// unknown), times YYYY-MM-DD HH:MM:SS. Not for memo fields (the export
// streams those).
std::string csvText(table::TableReader& r, size_t field);
// A type letter and length as the record window lists them: "C 12", "N 8.2".
std::string typeText(const dbf::Field& f);

}  // namespace quern::browse
