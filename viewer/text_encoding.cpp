/*
 * Decides whether a file's bytes are UTF-8 and turns such text into CP866, one byte for each
 * character.
 */
#include "viewer/text_encoding.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/codepages.h"
#include "platform/core/cp866.h"

namespace quern {

bool readsAsUtf8(TextEncoding encoding, std::string_view first, bool more) {
  if (encoding == TextEncoding::kFromEnvironment) {
    const char* forced = std::getenv("QUERN_VIEW_ENCODING");
    // The variable must match exactly; when it is unset or holds anything else, the bytes
    // themselves decide.
    encoding = !forced                             ? TextEncoding::kDecide
               : std::strcmp(forced, "utf-8") == 0 ? TextEncoding::kUtf8
               : std::strcmp(forced, "cp866") == 0 ? TextEncoding::kCp866
                                                   : TextEncoding::kDecide;
  }
  if (encoding == TextEncoding::kDecide) return looksLikeUtf8(first, more);
  return encoding == TextEncoding::kUtf8;
}

std::string utf8ForScreen(std::string_view utf8) {
  std::string out;
  // Enough for the whole result, since each pass consumes at least one byte and adds one.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t len = decodeUtf8(utf8, i, &cp);
    if (len == 0) {
      out += kMissingGlyph;
      // Stepping over a single byte lets decoding resume at the next valid character.
      ++i;
      continue;
    }
    // Line breaks and tabs keep their meaning in the memo viewer.
    out += cp < 0x20 ? static_cast<char>(cp) : cp866ByteOf(cp).value_or(kMissingGlyph);
    i += len;
  }
  return out;
}

}  // namespace quern
