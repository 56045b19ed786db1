// Numbers in a file's bytes, as tests read and spoil them: little-endian as in
// a table's header, big-endian as in a memo file's. Written apart from the
// engine's, so that a test cannot share the engine's mistake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quern::test {

inline uint32_t le16At(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
inline uint32_t le32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}
inline uint32_t be32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}
inline void putLE16(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 2; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
inline void putLE32(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
inline void putBE32(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * (3 - i)) & 0xFF);
}

}  // namespace quern::test
