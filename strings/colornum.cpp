#include <string_view>

#include "platform/core/text.h"
#include "strings/strings.h"

namespace quern {
namespace {

// The sixteen colour names in index order, each in a slot of three characters.
constexpr std::string_view kColourNames = "N  B  G  BG R  RB GR W  N+ B+ G+ BG+R+ RB+GR+W+ ";

// The index of a name found at the start of its slot, or `unknown`.
int colourIndexOf(std::string_view name, int unknown) {
  long p = at(name, kColourNames);
  if (p == 0 || (p - 1) % 3 != 0) return unknown;
  return static_cast<int>((p - 1) / 3);
}

}  // namespace

int COLORNUM(std::string_view colour) {
  std::string pair = upper(colour);
  size_t slash = pair.find('/');
  // A text without "/" names the foreground alone, on black.
  std::string_view fg = std::string_view(pair).substr(0, slash);
  std::string bg = slash == std::string::npos ? "N" : trimRight(std::string_view(pair).substr(slash + 1));
  return colourIndexOf(bg, kUnknownBackground) * 16 + colourIndexOf(fg, kUnknownForeground);
}

}  // namespace quern
