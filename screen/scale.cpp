// The progress scale: one at a time, its place and colours kept in the runtime.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/keep_screen.h"
#include "platform/console/screen_area.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace quern {

namespace {
constexpr int kRulerColumns = 40;  // one column is 2.5 %
// Serves both as the longest caption and as the distance between the window's side columns: the
// ruler's 41 characters and the 6 of the figure fill columns x to x + 46.
constexpr long kTitleWidth = 46;
}  // namespace

ScaleSettings& scaleSettings() { return Runtime::current().state<ScaleSettings>(); }

// Ten steps of four columns and a closing mark make 41 characters, so there is a mark at every 10
// % and a crossing one at every 20 %.
std::string scaleRuler() { return cp("╞═══╧═══╪═══╧═══╪═══╧═══╪═══╧═══╪═══╧═══╡"); }

void DRAWSCALE(int y, int x, std::optional<std::string> title, std::optional<std::string> colour,
               std::optional<bool> drawWindow, std::optional<std::string> winType) {
  QUERN_ROUTINE("DRAWSCALE");
  Console& con = console();
  KeepColour keep(con);
  ScaleSettings& s = scaleSettings();
  s.yScale = y;
  s.xScale = x;
  // Without a colour of its own the scale takes the one in force at this call, and SCALE goes on
  // using it even if the setting changes later.
  s.colorScale = colour.value_or(keep.saved());
  con.setColour(s.colorScale);
  const std::string caption = title && !isBlankText(*title) ? left(allTrim(*title), kTitleWidth) : "";
  if (drawWindow.value_or(true)) WINDOW(y, x, y + 3, x + kTitleWidth, caption, winType.value_or("ME"));
  // Written after the window, which would otherwise cover it. SCALE later replaces only the five
  // characters of the number and relies on this "%" staying in place.
  writeClipped(con, y + 2, x, scaleRuler() + "  0.0%");
}

void SCALE(double total, double done) {
  QUERN_ROUTINE("SCALE");
  Console& con = console();
  const ScaleSettings& s = scaleSettings();
  KeepColour keep(con, s.colorScale);
  // The share as a fraction of whole numbers, so that 3 of 10 is 12 columns exactly.
  double columns = 0, tenths = 0;
  // Dividing by zero, or a share that is not finite, leaves both figures at 0.
  if (total != 0 && std::isfinite(done / total)) {
    const bool full = done / total > 1;
    columns = full ? kRulerColumns : std::trunc(kRulerColumns * done / total);
    tenths = full ? 1000 : std::floor(1000 * done / total + 0.5);
  }
  // One block always stands under the 0 % mark, so 3 of 10 draws 1 + 12 = 13 blocks and a full
  // scale 41. A negative share can bring the count down to 0 but not below.
  const int blocks = static_cast<int>(std::clamp(1 + columns, 0.0, 1.0 + kRulerColumns));
  std::string bar;
  for (int i = 0; i < blocks; ++i) bar += '\xDC';  // lower half block
  writeClipped(con, s.yScale + 1, s.xScale, bar);
  char figure[16];
  // The clamp keeps the text within the buffer; 1 of 3 gives 333 tenths, shown as " 33.3".
  std::snprintf(figure, sizeof figure, "%5.1f", std::clamp(tenths, -9999.0, 99999.0) / 10.0);
  writeClipped(con, s.yScale + 2, s.xScale + kRulerColumns + 1, figure);
}

}  // namespace quern
