// The gallery's shows: each runs the library's routines of one group with
// sample arguments and shows what they gave. The gallery reaches the routines
// by their names, as an application of the library calls them, so a show
// knows which of them this build holds.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo/samples.h"
#include "platform/core/value.h"

namespace quern::demo {

// What the shows share while the gallery runs: the scratch folder for the
// sample files, made when a show first needs it. Each show removes the files
// it made when it is done, so between shows the folder is empty.
class GalleryContext {
 public:
  // The folder, or nullptr when none could be made.
  const ScratchFolder* scratch();
  // F10 in an inner menu leaves the whole gallery.
  void leave() { leaving_ = true; }
  bool leaving() const { return leaving_; }

 private:
  bool leaving_ = false;
  std::unique_ptr<ScratchFolder> scratch_;
};

// The colours of the gallery's menus: white on cyan, the bar white on blue,
// disabled lines black on cyan; their titles yellow.
inline constexpr const char* kMenuColour = "W+/BG,W+/B,,,N/BG";
inline constexpr const char* kMenuTitleColour = "GR+/BG";

struct Show {
  const char* title;                  // the menu line; "\-" is a rule between groups
  const char* about;                  // the message line while the item is under the cursor
  std::vector<const char*> routines;  // the library's routines it calls
  void (*run)(GalleryContext&);
};

// The main menu's shows, rules between the groups.
const std::vector<Show>& mainShows();

// A menu of shows with the message line and the key bar's keys: READMENU
// over the titles at the given area; the item under the cursor is described
// on the message line; F1 shows the help, F2 the calls of the item. Returns
// the show's number, 0 after Esc, Left or Right, -1 after F10.
int chooseShow(const std::vector<Show>& shows, int first, int top, int left, int bottom, int right,
               std::string_view title);
// Runs a show with the screen and colour setting saved around it.
void runShow(const Show& show, GalleryContext& context);

// Shortcuts for calling the library by name: a CP866 text from UTF-8, a
// number, a list.
Value call(std::string_view name, std::vector<Value> args = {});
Value text(std::string_view utf8);
Value num(double v);
Value list(std::initializer_list<Value> items);
// A box with the lines (CP866, ";" between them) and the one answer "Ok".
void tell(const std::string& lines);

}  // namespace quern::demo
