// Calendar dates and their text forms under the date format setting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace quern {

Date makeDate(int year, int month, int day);  // blank when the day does not exist
void splitDate(Date d, int* year, int* month, int* day);
// "YYYYMMDD"; the blank date gives eight spaces.
std::string dateToDtos(Date d);
// From "YYYYMMDD"; an empty, blank or invalid text gives the blank date.
Date dateFromDtos(std::string_view s);
// The date in a format such as "dd.mm.yy" or "mm/dd/yyyy"; the blank date shows
// the format's shape with spaces for the digits.
std::string formatDate(Date d, std::string_view format);
Date today();
// The date `days` later (earlier when negative), the days truncated toward
// zero; nothing when that leaves the calendar of years 1 to 9999.
std::optional<Date> addDays(Date d, double days);

}  // namespace quern
