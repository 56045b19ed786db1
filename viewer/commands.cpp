// The picker and the framed viewer commands over the fast viewer, the windows,
// the warnings, the choice menu and the memo viewer.
#include <algorithm>
#include <optional>

#include "menus/menus.h"
#include "platform/console/console.h"
#include "platform/console/keep_screen.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_area.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/ui/memoview.h"
#include "screen/screen.h"
#include "viewer/text_encoding.h"
#include "viewer/viewer.h"
#include "windows/windows.h"

namespace quern {
namespace {

// The most that VIEWTEXT reads; text beyond it is not shown.
constexpr long kViewTextBytes = 64000;
constexpr long kMemoLineLength = 256;

}  // namespace

std::vector<std::string> FILELIST(DosFiles& fs, const std::string& mask, bool withExtension) {
  QUERN_ROUTINE("FILELIST");
  std::vector<std::string> names;
  // Names keep the order in which the directory gives them. Without the extension a name is cut at
  // its first dot, so "A.B.C" becomes "A" and two files may yield the same text.
  for (const DirectoryEntry& e : fs.directory(mask))
    names.push_back(withExtension ? e.name : e.name.substr(0, e.name.find('.')));  // a name without "." stays whole
  return names;
}

// Returns the chosen name as the menu showed it, or an empty string when nothing matches or the
// menu's answer is outside 1 to the number of names.
std::string GETFILE(DosFiles& fs, int top, int left, int bottom, int right, const std::string& mask, bool withExtension,
                    const std::string& title) {
  QUERN_ROUTINE("GETFILE");
  std::vector<std::string> names = FILELIST(fs, mask, withExtension);
  std::string chosen;
  KeepScreen keep(console());
  if (names.empty()) {
    // The script's variable is looked up only when the warning is needed; a value that is not text
    // then raises an argument error.
    const Value& colour = visibleVariable("WARNCOLOR");
    if (!colour.isText()) argumentError(op::kWarning);
    WARNING(cp("Не найден ни один файл с именем ") + mask + ".", {"Ok"}, colour.text());
  } else {
    // Sorting must precede the menu, since its answer is a position in this very order, counted
    // from 1: answer 1 is names[0].
    std::sort(names.begin(), names.end());  // the code page's order, byte by byte
    const int n = READMENUOL(top, left, bottom, right, names, static_cast<int>(names.size()), 1, title, "Save");
    if (n >= 1 && n <= static_cast<int>(names.size())) chosen = names[static_cast<size_t>(n - 1)];
  }
  return chosen;
}

void TEXTVIEW(DosFiles& fs, const std::string& name, const ViewFrame& frame) {
  QUERN_ROUTINE("TEXTVIEW");
  KeepScreen keep(console(), frame.colour);
  const long top = frame.top.value_or(1), left = frame.left.value_or(1);
  const long bottom = frame.bottom.value_or(Console::kMaxRow - 1), right = frame.right.value_or(Console::kMaxCol - 1);
  if (!fs.exists(name)) {
    WARNING(" File " + allTrim(name) + " not found!", {"Ok"}, "GR+/R,W+/N");
    return;
  }
  // Set before WINDOW, which gets no colour of its own: the first pair colours the frame and the
  // second the title.
  console().setColour("BG+/B,N/BG");
  // WINDOW draws its frame in the rows it is given but beside the columns, so only the rows are
  // widened. Text rows 5 to 10 get a frame in rows 4 and 11. With the top or left at 0 or below,
  // the text is shown without a window.
  if (top > 0 && left > 0)
    WINDOW(static_cast<int>(top - 1), static_cast<int>(left), static_cast<int>(bottom + 1), static_cast<int>(right),
           frame.title);
  TVIEW(fs, name, top, left, bottom, right, 0, frame.encoding);  // 0: the viewer's own light cyan on blue
}

void VIEWTEXT(DosFiles& fs, const std::string& name, const ViewFrame& frame) {
  QUERN_ROUTINE("VIEWTEXT");
  // Held in an optional so that the end of the routine can put the screen back before its last
  // step; an early return does so on leaving.
  std::optional<KeepScreen> keep;
  keep.emplace(console());
  if (isBlankText(name)) return;
  if (!fs.exists(name)) {
    WARNING("Sorry, File " + name + " not found.", {"Ok"}, "W+/R,W+/N");
    return;
  }
  const std::string title = frame.title.value_or("");
  const int top = static_cast<int>(frame.top.value_or(0)), left = static_cast<int>(frame.left.value_or(0));
  const int bottom = static_cast<int>(frame.bottom.value_or(Console::kMaxRow));
  const int right = static_cast<int>(frame.right.value_or(Console::kMaxCol));
  // Negative when the title is wider than the frame: a width of 10 and 14 characters give -2, so
  // the title starts two columns left of it.
  const long offset = (right - left + 1 - static_cast<long>(title.size())) / 2;

  const int handle = fs.open(name, DosFiles::kRead);
  if (handle < 0) {
    WARNING("File read error!", {"Ok"}, "GR+/R,W+/N");
  } else {
    std::string text;
    text.resize(static_cast<size_t>(fs.read(handle, text, kViewTextBytes)));
    // Seeking to the end yields the file's size. If that exceeds what was read, the last character
    // may be cut, which the encoding decision has to allow for.
    const bool more = fs.seek(handle, 0, 2) > static_cast<int64_t>(text.size());
    fs.close(handle);
    if (readsAsUtf8(frame.encoding, text, more)) text = utf8ForScreen(text);
    text = trimRight(text);

    console().setColour(frame.colour.value_or(keep->savedColour()));
    // A standard window needs its blank margins and shadow on the screen.
    if (top == 0 || left < 2 || bottom > Console::kMaxRow - 1 || right > Console::kMaxCol - 4) {
      console().box(top, left, bottom, right, cp("╔═╗║╝═╚║ "));
    } else {
      // Drawn without a title, as the title is written below for both kinds of frame.
      WINDOW(top, left, bottom, right);
    }
    console().setCursorVisible(true);
    writeClipped(console(), top, static_cast<int>(left + offset), title);
    const std::string help = std::string("[ Use \x1B\x12\x1A Home,End,PgUp,PgDn. Esc-Exit ]");
    // Cut to right - left characters, as it starts one column in. The lower bound of 0 keeps a
    // reversed frame from turning into a huge unsigned length.
    writeClipped(console(), bottom, left + 1, help.substr(0, static_cast<size_t>(std::max(right - left, 0))));
    viewMemo(console(), keyboard(), text, top + 1, left + 1, bottom - 1, right - 1, kMemoLineLength, Value("MemoUDF"),
             routineTable());
  }
  // The saved screen goes back first, so the cursor ends hidden whatever state the restoring
  // leaves it in.
  keep.reset();
  console().setCursorVisible(false);
}

}  // namespace quern
