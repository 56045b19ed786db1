// READMENUOL: a framed vertical menu run by the console's choice list.
#include <algorithm>

#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/choice_list.h"
#include "windows/windows.h"

namespace quern {

// Works on copies of the texts, so the caller's items keep their backslashes and their length.
int READMENUOL(int top, int left, int bottom, int right, const std::vector<std::string>& items, int count,
               std::optional<long> first, const std::string& title, std::optional<std::string> saver) {
  QUERN_ROUTINE("READMENUOL");
  Console& con = console();
  // A count of 9 over 4 items gives 4, and a negative count gives an empty menu.
  const size_t n = static_cast<size_t>(std::clamp(count, 0, static_cast<int>(items.size())));
  const long width = std::max(0, right - left + 1);
  std::vector<std::string> menuar(n);
  std::vector<bool> logflag(n);
  // Saved before WINDOW draws, so a restore takes the frame away too.
  const Console::Saved screen = con.save();
  for (size_t i = 0; i < n; ++i) {
    const std::string& item = items[i];
    const bool disabled = !item.empty() && item[0] == '\\';
    // The character after the backslash alone picks a rule, whatever follows it; FORMMENUAR
    // accepts nothing but blanks there.
    if (!disabled)
      menuar[i] = item.empty() ? " " : item;
    else if (item.size() == 1)
      menuar[i] = " ";
    else if (item[1] == '-')
      menuar[i] = std::string(static_cast<size_t>(width), cp("─")[0]);
    else if (item[1] == '=')
      menuar[i] = std::string(static_cast<size_t>(width), cp("═")[0]);
    else
      menuar[i] = item.substr(1);
    logflag[i] = !disabled;
  }
  const std::string heading = quern::left(title, width);
  WINDOW(top - 1, left - 1, bottom + 1, right + 1);
  // The heading was cut to width, so the offset is not negative: 6 characters in a width of 20
  // start at left + 7.
  if (!heading.empty())
    con.writeAt(top - 1, left + static_cast<int>((width - static_cast<long>(heading.size())) / 2), heading);
  // A start of 7 over 4 items becomes 4, one below 1 becomes 1, and an empty menu passes 0.
  const long start = first.value_or(1);
  const int result = runChoiceList(con, keyboard(), top, left, bottom, right, menuar, logflag,
                                   start < 1 ? 1 : static_cast<int>(std::min<long>(start, static_cast<long>(n))));
  if (!saver || !keepsWindow(Value(*saver))) con.restore(screen);
  return result;
}

}  // namespace quern
