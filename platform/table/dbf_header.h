// The DBF header parser and validator: nothing in a table is trusted before it
// has passed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quern::dbf {

struct Field {
  std::string name;  // upper case as stored, without the NUL padding
  char type = 'C';
  uint32_t offset = 0;  // in the record; the flag byte is at 0
  uint32_t length = 0;
  uint8_t decimals = 0;
  // Its contents live in the memo file (M, G, P, and W of the later style).
  bool memo() const;
};

struct Header {
  uint8_t version = 0;
  uint8_t flags = 0;
  uint32_t count = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  std::vector<Field> fields;

  uint64_t dataEnd() const { return headerLength + uint64_t{count} * recordLength; }
  // Memo-type fields: only then is there a memo file to open (the flag and the
  // version byte may say so for a table that has none).
  bool hasMemoFields() const;
  const Field* find(std::string_view name) const;  // without regard to case
};

enum class Damage {
  None,
  TooShort,      // not even a header
  Version,       // a layout this engine does not know
  NoTerminator,  // descriptors without terminator before the header length
  HeaderLength,  // header length too small or beyond the end of the file
  RecordLength,  // record length is not 1 + the sum of the field lengths
  Truncated,     // the file ends before the last counted record
  RecordsAfter,  // whole records stand after the last counted one
};

// The error description for a damage, in CP866.
std::string damageDescription(Damage d);

// Parses and validates the header from the first bytes of the file (`n` of
// them, as many as the file has up to 65,536) and the file's size.
Damage parseHeader(const uint8_t* bytes, size_t n, uint64_t fileSize, Header* out);

// Checks where the records end against the file's size. `byteAtEnd` is the
// byte just after the last counted record, -1 when the file ends there.
Damage checkExtent(const Header& h, uint64_t fileSize, int byteAtEnd);

// How many bytes parseHeader wants to see.
inline constexpr size_t kHeaderProbe = 65536;

}  // namespace quern::dbf
