// What the bytes of one field of a record mean: the values the engine gives
// for every field type it knows. Shared by the work areas and the reader, so
// that a table reads the same whichever way it is opened.
#pragma once

#include <cstdint>

#include "platform/core/value.h"
#include "platform/table/dbf_header.h"

namespace quern::table {

// The value of a field that is not a memo reference, from its bytes in the
// record: texts for C, numbers for N, F, I, B and Y, dates for D and T (the
// day of a T field; its time is timeOfDayMs), logicals for L. Fields of other
// types, and I, B, Y, T fields of another width than theirs, give their bytes
// as a text.
Value decodeField(const dbf::Field& f, const uint8_t* bytes);

// The time of a T field, milliseconds after midnight (0 for another width).
uint32_t timeOfDayMs(const dbf::Field& f, const uint8_t* bytes);

// Calendar helpers for D fields and the header date.
int64_t julianDay(int year, int month, int day);

}  // namespace quern::table
