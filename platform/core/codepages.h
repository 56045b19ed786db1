// The code pages of table texts. A DBF header names its texts' code page by a
// mark byte; the system's own texts are CP866. These turn a table's text into
// CP866 for the screen (a visible mark for a character CP866 lacks) and into
// UTF-8 for other programs (U+FFFD for a byte its code page leaves undefined).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quern {

// Shown on the screen for a character that CP866 has no glyph for: "■".
inline constexpr char kMissingGlyph = '\xFE';

// The code page number a mark names: 866 for 0x65 and 0x26, and for 0 (no
// mark: the system's own texts); 437, 850, 1251, 1252 and the other single-byte
// code pages of the published list; 0 for a mark not known here (the
// multi-byte code pages among them), whose upper half is not read.
int codePageOfMark(uint8_t mark);

// A text of a table whose header carries `mark`, for the CP866 screen.
std::string tableTextToCp866(uint8_t mark, std::string_view text);
// The same text in UTF-8. Bytes below 0x80 stay as they are.
std::string tableTextToUtf8(uint8_t mark, std::string_view text);

}  // namespace quern
