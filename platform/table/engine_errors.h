// Where the engine's failures meet the default error handling: a Failure
// becomes the system's Error value, with its subcode, DOS code and choices.
#pragma once

#include <string>

#include "platform/core/errors.h"
#include "platform/table/open_table.h"

namespace quern::table {

// The Error for a failure; `fallbackName` names the file when the failure does not.
Error errorFor(const Failure& f, const std::string& fallbackName);
// An error of the work areas themselves (no free area, an unknown driver, an alias in use).
Error areaError(int code, const char* description, std::string operation);
// Hands the failure to the default error handling; true when the answer is to try again.
bool retryAfter(const Failure& f);

}  // namespace quern::table
