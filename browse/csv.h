// A table as CSV (RFC 4180) in UTF-8: a header row of the field names, one row
// per record, fields separated by commas, rows ended by CR LF; a field holding
// a comma, a quote, CR or LF is quoted with its quotes doubled, and memo
// contents, streamed in pieces, are always quoted. Records marked as deleted
// are left out unless asked for. Memory stays bounded whatever the table's size.
#pragma once

#include <quern/platform/table/reader.h>

#include <cstdint>
#include <functional>
#include <string_view>

namespace quern::browse {

struct CsvOptions {
  bool withDeleted = false;
  // Called every few thousand records with the records passed; false stops the export.
  std::function<bool(uint64_t passed)> progress;
};

enum class CsvResult { Done, Stopped, WriteFailed, ReadFailed };

// `write` takes each piece of the output; false means it could not be written.
CsvResult writeCsv(table::TableReader& r, const std::function<bool(std::string_view)>& write,
                   const CsvOptions& options);

}  // namespace quern::browse
