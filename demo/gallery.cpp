/*
 * Runs the gallery as one loop: the title screen, then background, main menu and the chosen show,
 * until Esc or F10. chooseShow lends READMENU a key handler that works while the menu is open and
 * talks to it through the memory variables N and STOP. runShow puts the screen back after a show,
 * and the inner menu of the shows uses both functions again. A request to leave from there comes
 * back in the GalleryContext, which the loop checks after each show.
 */
#include "demo/gallery.h"

#include <algorithm>

#include "demo/gallery_shows.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"
#include "platform/core/number.h"
#include "platform/core/settings.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"

namespace quern::demo {
namespace {

constexpr const char* kWorkstation = "Галерея библиотеки Quern";
constexpr const char* kAuthors = "Quern: окна, меню, просмотр и ввод на экране 80x25";
constexpr int kMessageRow = 20;  // between the menus and the footer window
constexpr int kKeyBarRow = 24;

// Looks a routine up by name before it is called, so message and titleScreen do nothing and
// background falls back to a plain clear when the table lacks it.
bool available(std::string_view routine) { return routineTable().find(routine) != nullptr; }

void message(const std::string& text) {
  if (available("MSGLINE")) call("MSGLINE", {Value(text)});
}

void titleScreen() {
  if (!available("TITUL")) return;
  Value lines =
      list({text("       Q  U  E  R  N"), text("Библиотека текстового экрана"), text(" окна, меню, просмотр,"),
            text("   формы ввода, шкалы"), text(""), text("  Нажмите любую клавишу")});
  call("TITUL",
       {lines, text(kWorkstation), Value(cp("Версия ") + QUERN_VERSION), text("декабрь 2026"), text("Команда Quern"),
        text("Москва"), text("Поставщик:"), text("Quern, свободная программа на C++20")});
}

void background() {
  if (available("SUBTITLE")) {
    call("SUBTITLE", {text(kWorkstation), text(kAuthors)});
  } else {
    console().setColour("W/B");
    console().clear();
  }
}

// The key bar names the keys of the screen it is on: F1, F2 and F10 in the
// gallery's menus; inside an item only Esc, which leaves it.
void menuKeyBar() {
  // A label's place in the list is its key's number: seven empty labels stand for F3 to F9, which
  // puts the tenth on F10.
  ValueList labels;
  for (const char* l : {"Помощь", "Вызовы", "", "", "", "", "", "", "", "Выход"}) labels.push_back(list({text(l)}));
  call("MENUPROMPT", {num(kKeyBarRow), Value::makeList(std::move(labels)), Value("W/N"), Value("N/BG")});
}

void itemKeyBar() {
  Console& con = console();
  // The colour setting is shared by all that writes on the console, so it is kept here and set
  // back after the bar is drawn.
  const std::string colour = con.colourText();
  con.setColour("W/N");
  con.clear(kKeyBarRow, 0, kKeyBarRow, Console::kMaxCol);
  con.setColour("N/BG");
  con.writeAt(kKeyBarRow, 0, cp("Esc"));
  con.setColour("W/N");
  con.writeAt(kKeyBarRow, 3, cp(" Назад из пункта"));
  con.setColour(colour);
}

void help() {
  tell(
      cp("Стрелки, Home, End - выбор пункта;Enter - показать пункт;"
         "Esc - назад, в главном меню - выход;F1 - эта справка;F2 - какие подпрограммы вызывает пункт;"
         "F10 - выход из галереи"));
}

// The routines a show calls, each with its arguments as a caller writes them.
void callsOf(const Show& show) {
  std::string lines;
  // Walking the table rather than the show's own list gives the lines in table order and silently
  // leaves out names the table does not hold.
  for (const auto& e : routineTable().entries()) {
    if (std::find_if(show.routines.begin(), show.routines.end(), [&](const char* r) { return e.name == r; }) ==
        show.routines.end())
      continue;
    std::string line = e.name + "(" + e.doc.arguments + ")";
    // A call of 82 characters keeps its first 67 and gets three dots, 70 in all; one of exactly 70
    // stays whole.
    if (line.size() > 70) line = line.substr(0, 67) + "...";
    lines += line + ";";
  }
  tell(lines.empty() ? cp("Этот пункт ничего не вызывает") : lines);
}

}  // namespace

int chooseShow(const std::vector<Show>& shows, int first, int top, int left, int bottom, int right,
               std::string_view title) {
  ValueList items;
  // Rules have no run function, and their title goes to the menu unconverted.
  for (const Show& s : shows) items.emplace_back(s.run ? cp(s.title) : std::string(s.title));
  const Value menu = Value::makeList(std::move(items));
  auto current = [&]() -> const Show* {
    // N is read as the bar's line, counted from 1. The upper bound is one past the last entry, so
    // a number beyond the menu fails the range test below instead of picking the last show.
    const Value* n = memvars().find("N");
    const int64_t i = n && n->isNumber() ? boundedWhole(n->num(), 0, static_cast<int64_t>(shows.size()) + 1) : 0;
    return i >= 1 && i <= static_cast<int64_t>(shows.size()) ? &shows[static_cast<size_t>(i - 1)] : nullptr;
  };
  auto describe = [&](const Show* s) { message(s && s->run ? cp(s->about) : std::string()); };
  // The handler runs on keys, so the first item has to be described before the menu opens.
  describe(first >= 1 && first <= static_cast<int>(shows.size()) ? &shows[static_cast<size_t>(first - 1)] : nullptr);
  menuKeyBar();
  bool leave = false;
  // The block captures locals by reference, which holds because READMENU is finished with it
  // before chooseShow returns.
  const Value handler = Value::makeBlock([&](std::vector<Value>& a) {
    const long key = wholeArg(a, 0, op::kGallery);
    if (key == key::kF1) {
      help();
    } else if (key == key::kF2) {
      if (const Show* s = current(); s && s->run) callsOf(*s);
    } else if (key == key::kF10) {
      // STOP is for the menu; leave remembers that F10 was the cause, since the menu's own result
      // is then ignored.
      leave = true;
      memvars().assign("STOP", Value(true));
    } else {
      call("HANDLEMENU", {a[0]});
      // The bar is invisible on a rule line, so it never rests there: it goes on the way it was moving.
      if (const Show* s = current(); s && !s->run) {
        const bool upward = key == key::kUp || key == key::kPgUp || key == key::kCtrlHome;
        call("HANDLEMENU", {num(upward ? key::kUp : key::kDown)});
      }
    }
    describe(current());
    return Value();
  });
  const Value chosen =
      call("READMENU", {num(top), num(left), num(bottom), num(right), menu, num(first), Value(std::string(title)),
                        Value(), Value(kMenuColour), Value(kMenuTitleColour), handler});
  if (leave) return -1;
  const int n = chosen.isNumber() ? static_cast<int>(boundedWhole(chosen.num(), -1, 100000)) : 0;
  // The menu gave back the screen it found, message line and all.
  describe(n >= 1 && n <= static_cast<int>(shows.size()) ? &shows[static_cast<size_t>(n - 1)] : nullptr);
  return n;
}

void runShow(const Show& show, GalleryContext& context) {
  if (!show.run) return;
  Console& con = console();
  // Saved before itemKeyBar draws, so restoring also brings back the menu's key bar.
  const Console::Saved screen = con.save();
  const std::string colour = con.colourText();
  const bool cursor = con.cursorVisible();
  itemKeyBar();
  show.run(context);
  con.restore(screen);
  con.setColour(colour);
  con.setCursorVisible(cursor);
}

int runGallery() {
  GalleryContext context;
  memvars().assign("ROWMSG", num(kMessageRow));
  // Dates as the gallery's Russian readers write them.
  const Value dateFormat = settings().set(Setting::DateFormat, Value("dd.mm.yyyy"));
  titleScreen();
  for (int current = 1;;) {
    background();
    // Rows 6 to 17 are twelve, as many as mainShows has entries with its rules; change the two
    // together. Passing current reopens the menu on the item last run.
    const int n = chooseShow(mainShows(), current, 6, 24, 17, 55, cp("Главное меню"));
    // Zero stands for Esc, Left and Right alike, so the last key decides between leaving and
    // showing the menu again.
    if (n < 0 || (n == 0 && keyboard().last() == key::kEsc)) break;
    if (n == 0) continue;  // Left or Right: the menu stays
    current = n;
    runShow(mainShows()[static_cast<size_t>(n - 1)], context);
    if (context.leaving()) break;
  }
  settings().set(Setting::DateFormat, dateFormat);
  Console& con = console();
  con.setColour("");
  con.clear();
  con.setCursorVisible(true);
  return 0;
}

}  // namespace quern::demo
