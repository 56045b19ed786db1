/*
 * Subtracts each byte from kDecryptKey modulo 256, so a second pass restores the text.
 */
#include "strings/strings.h"

namespace quern {

std::string DECRYPT(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(kDecryptKey - static_cast<unsigned char>(c)));
  return out;
}

}  // namespace quern
