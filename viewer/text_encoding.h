// How a viewer takes a file's bytes: the one decision per file, and UTF-8 turned
// into the CP866 cells the screen holds.
#pragma once

#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace quern {

// Whether the file whose first bytes are `first` is read as UTF-8; `more` says
// the file goes on past them (so a character may be cut at their end).
bool readsAsUtf8(TextEncoding encoding, std::string_view first, bool more);

// UTF-8 text as CP866 bytes for the screen: "■" for a character without a glyph
// and for each malformed byte.
std::string utf8ForScreen(std::string_view utf8);

}  // namespace quern
