/*
 * Runs the full-screen browser over a set of tables: a catalog menu, a scrolling view of one
 * table's records, a window with one record's fields, a text viewer, CSV export and a packing run.
 * Control starts in runBrowser, which rebuilds the catalog menu on each round, lets its key block
 * choose an action and carries that action out once the menu has ended. Key blocks end the menu or
 * browse they serve by assigning true to the memvar STOP. The screens share one console, so each
 * one that covers another saves the picture and colour first and puts them back on leaving. Text
 * written in the source passes through cp on its way to the screen, while table data is used as it
 * comes.
 */
#include "app.h"

#include <fcntl.h>
#include <quern/menus/menu_state.h>
#include <quern/menus/menus.h>
#include <quern/packer/packer.h>
#include <quern/platform/console/console.h>
#include <quern/platform/console/keyboard.h>
#include <quern/platform/core/codepages.h>
#include <quern/platform/core/cp866.h>
#include <quern/platform/core/errors.h>
#include <quern/platform/core/settings.h>
#include <quern/platform/core/text.h>
#include <quern/platform/host/dosname.h>
#include <quern/platform/host/files.h>
#include <quern/platform/program/program.h>
#include <quern/platform/runtime/runtime.h>
#include <quern/platform/script/memvars.h>
#include <quern/platform/script/routines.h>
#include <quern/platform/table/tables.h>
#include <quern/platform/ui/browse.h>
#include <quern/platform/ui/field_entry.h>
#include <quern/platform/ui/memoview.h>
#include <quern/screen/screen.h>
#include <quern/windows/windows.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "csv.h"
#include "values.h"

namespace quern::browse {
namespace {

constexpr int kMessageRow = 0;
constexpr int kKeyBarRow = 24;
constexpr const char* kBackground = "W/B";
constexpr const char* kMessageColour = "GR+/B";
constexpr const char* kMenuColour = "W+/B,N/BG,,,N+/B";  // entry 5: tables that cannot be read
constexpr const char* kTitleColour = "GR+/B";
constexpr const char* kRowsColour = "W+/B,N/BG,,,R+/B";  // entry 5: records marked as deleted
constexpr const char* kFormColour = "W+/BG,N/W";
constexpr const char* kWarnColour = "W+/R,N/W";
constexpr size_t kMemoShown = size_t{1} << 20;  // a memo is shown up to its first megabyte
constexpr uint64_t kScaleAfter = 20000;         // a search past this many records shows the scale

// Keys the screens name on the key bar and in their help.
struct Screen {
  // Kept as written in the source and converted by keyBar at drawing time, as help converts its
  // text, so neither should be passed through cp beforehand.
  std::vector<std::string> labels;  // F1..F10
  std::string help;                 // lines separated by ';'
};

void keyBar(const Screen& s) {
  std::vector<std::string> labels;
  for (const std::string& l : s.labels) labels.push_back(cp(l));
  MENUPROMPT(kKeyBarRow, labels, "W/N", "N/BG");
}

// The padding to 80 columns wipes the tail of a longer message left on the row.
void message(const std::string& text) { MSGLINE(padRight(text, 80)); }

void help(const Screen& s) { WARNING(cp(s.help), {cp("Хорошо")}, "N/W,W+/B"); }

// WARNING answers with the number of the button, counted from 1, so any result but the first
// button counts as no.
bool ask(const std::string& question) { return WARNING(question, {cp("Да"), cp("Нет")}, kWarnColour) == 1; }

void tell(const std::string& text) { WARNING(text, {cp("Хорошо")}, kWarnColour); }

std::string number(uint64_t n) { return std::to_string(n); }

// The item under the running menu's cursor, from 0 (N counts from 1).
size_t menuItem() { return static_cast<size_t>(std::max(innermostMenu().current(), 1L) - 1); }

// A year of zero stands for no date and gives an empty column instead of 00.00.0000.
std::string dateText(const table::TableFacts& f) {
  if (f.updateYear == 0) return "";
  char out[16];
  std::snprintf(out, sizeof out, "%02d.%02d.%04d", f.updateDay, f.updateMonth, f.updateYear);
  return out;
}

std::string codePageText(uint8_t mark) {
  const int n = codePageOfMark(mark);
  return n == 0 ? "?" : std::to_string(n);
}

// Sets a text against the right edge of its column: "42" in a width of 5 gets three spaces before
// it. A text as wide as the column or wider keeps its first characters, so the columns after it
// never shift.
std::string right(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}

// A run of work with the progress scale, which Esc stops.
class Progress {
 public:
  Progress(std::string title, uint64_t total) : title_(std::move(title)), total_(total) {}
  // saved_ holds a picture only once the scale has been drawn, hence the check.
  ~Progress() {
    if (shown_) console().restore(saved_);
  }
  // False when the person pressed Esc.
  bool at(uint64_t done) {
    // The scale is put off until the work has gone far enough, so a short run finishes without
    // flashing a box on the screen.
    if (!shown_ && done >= kScaleAfter) {
      // The picture must be saved before the scale is drawn, or the destructor would bring the box
      // back instead of what lay under it.
      saved_ = console().save();
      DRAWSCALE(10, 16, title_, "W+/B,GR+/B");
      shown_ = true;
    }
    if (shown_) SCALE(static_cast<double>(total_), static_cast<double>(done));
    console().refresh();
    // With no key waiting, look gives an empty optional, which is unequal to Esc, so the work goes
    // on.
    return keyboard().look() != key::kEsc;
  }

 private:
  std::string title_;
  uint64_t total_;
  bool shown_ = false;
  Console::Saved saved_;
};

// One-line entry forms in a window.
struct FormField {
  std::string label;
  // Not owned: it points at the caller's variable, which must live until form returns.
  Value* value;
  std::string picture;
};

// Lays the fields out on every second row, reads them and returns false when the last key was Esc.
// The setters write straight into the caller's values and form puts no old value back, so callers
// use the values only after true.
bool form(const std::string& title, const std::vector<FormField>& fields) {
  Console& con = console();
  const Console::Saved saved = con.save();
  const std::string colour = con.setColour(kFormColour);
  // One blank row follows each field: two fields stand on rows 9 and 11, and the frame closes on
  // row 13.
  const int top = 8, bottom = top + 1 + 2 * static_cast<int>(fields.size());
  WINDOW(top, 10, bottom, 69, title);
  std::vector<EntryField> entry;
  for (size_t i = 0; i < fields.size(); ++i) {
    const int row = top + 1 + 2 * static_cast<int>(i);
    con.writeAt(row, 12, fields[i].label);
    Value* v = fields[i].value;
    // The blocks take the pointer by value, since v itself is gone after each pass of the loop
    // while the value it points to stays.
    entry.push_back({row,
                     12 + static_cast<int>(fields[i].label.size()) + 1,
                     [v] { return *v; },
                     [v](const Value& nv) { *v = nv; },
                     fields[i].picture,
                     {}});
  }
  // The whole form is drawn before the first field is read, so the later fields are visible while
  // the first is edited.
  for (const EntryField& f : entry) showField(entryServices(), f);
  con.setCursorVisible(true);
  const int last = readFields(entryServices(), entry);
  con.setCursorVisible(false);
  con.setColour(colour);
  con.restore(saved);
  return last != key::kEsc;
}

// A text in a framed window through the memo viewer, until Esc or F10.
void showText(const std::string& title, const std::string& text, const Screen& screen) {
  Console& con = console();
  // Saved before the key bar changes, so the restore at the end also brings back the bar of the
  // screen underneath.
  const Console::Saved saved = con.save();
  const std::string colour = con.setColour("BG+/B,N/BG");
  WINDOW(2, 2, 22, 77, title);
  keyBar(screen);
  // The viewer asks this block about keys. F10 ends the viewing, F1 shows the help and then tells
  // the viewer to ignore the key, and 0 leaves the key, Esc among them, to the viewer's own
  // handling. The block holds screen by reference, which is enough because it is used only while
  // viewMemo runs.
  const Value keys = Value::makeBlock([&screen](std::vector<Value>&) {
    const int k = keyboard().last();
    if (k == key::kF10) return Value::num(kMemoLeave);
    if (k == key::kF1) {
      help(screen);
      return Value::num(kMemoIgnore);
    }
    return Value::num(0);
  });
  viewMemo(con, keyboard(), text, 3, 2, 21, 77, 76, keys, routineTable());  // lines broken at the window's width
  con.setColour(colour);
  con.restore(saved);
}

const Screen kTextScreen{{"Помощь", "", "", "", "", "", "", "", "", "Назад"},
                         "Просмотр текста;;Стрелки, PgUp, PgDn, Home, End - листать;Esc, F10 - назад"};

// The bytes of the loaded record, 16 a line, with the fields' places after them.
std::string rawBytes(table::TableReader& r) {
  static const char* const hex = "0123456789ABCDEF";
  // The bytes are those of the record last loaded, so the caller has to load the wanted one first.
  const auto bytes = r.raw();
  std::string out;
  // A record of 40 bytes gives lines headed 0000, 0010 and 0020, the last with eight bytes and
  // padding.
  for (size_t at = 0; at < bytes.size(); at += 16) {
    char head[32];
    std::snprintf(head, sizeof head, "%04zX  ", at);
    std::string line = head, glyphs;
    for (size_t i = at; i < at + 16; ++i) {
      if (i < bytes.size()) {
        line += hex[bytes[i] >> 4];
        line += hex[bytes[i] & 15];
        line += ' ';
        // Control bytes become dots here, because a carriage return or line feed in the data would
        // break the line in the viewer.
        glyphs += bytes[i] < 0x20 ? '.' : static_cast<char>(bytes[i]);
      } else {
        // Three spaces take the place of two hex digits and their gap, which keeps the characters
        // of a short last line in their column.
        line += "   ";
      }
      if (i == at + 7) line += ' ';
    }
    out += line + " " + glyphs + "\r\n";
  }
  out += "\r\n" + cp("Поле       Тип     Байты") + "\r\n";
  // Offsets count from the start of the record, whose byte 0 is the deletion mark, so the table of
  // places opens with it.
  out += padRight(cp("(пометка)"), 11) + padRight("", 8) + "0\r\n";
  // The range includes its last byte: a field at offset 1 with length 10 is shown as 1..10.
  for (const dbf::Field& f : r.fields())
    out += padRight(f.name, 11) + padRight(typeText(f), 8) + number(f.offset) + ".." + number(f.offset + f.length - 1) +
           "\r\n";
  return out;
}

std::string memoTitle(const dbf::Field& f, const table::MemoRef& m) {
  std::string t = f.name + ": ";
  switch (m.state) {
    case table::MemoRef::State::None: return t + cp("мемо нет");
    case table::MemoRef::State::Nowhere: return t + cp("ссылка на блок ") + number(m.block) + cp(" ведёт за мемо-файл");
    case table::MemoRef::State::Here: break;
  }
  t += number(m.length) + cp(" байт, блок ") + number(m.block);
  // The notice goes with the same limit that showMemo passes to fullText, so the two must change
  // together.
  if (m.length > kMemoShown) t += cp(", показан первый мегабайт");
  return t;
}

void showMemo(table::TableReader& r, size_t field) {
  // Reads the memo reference from the loaded record; callers load that record just before.
  const table::MemoRef m = r.memo(field);
  showText(memoTitle(r.fields()[field], m), fullText(r, field, kMemoShown), kTextScreen);
}

// ---- one table ------------------------------------------------------------

const Screen kTableScreen{{"Помощь", "Байты", "Запись", "Поиск", "Обновить", "CSV", "", "", "Мемо", "Назад"},
                          "Записи таблицы;;Стрелки, PgUp, PgDn, Home, End - по записям;"
                          "Влево, вправо - по полям;Enter - поля записи;F2 - байты записи;"
                          "F3 - к записи по номеру;F4 - поиск по началу поля;F5 - прочитать таблицу заново;"
                          "F6 - выгрузить в CSV;F9 - мемо записи;Esc, F10 - назад"};
const Screen kRecordScreen{{"Помощь", "Байты", "", "", "", "", "", "", "", "Назад"},
                           "Поля записи;;Стрелки - по полям;Enter - значение поля целиком, мемо в окне;"
                           "F2 - байты записи;Esc, F10 - назад"};

// One open table with a cursor on a record number. BrowseView keeps no records: it moves current_
// and asks for row texts through the source that run sets up, while handle turns keys into moves
// or windows. exportCsv needs neither the view nor run, which lets the catalog call it on a view
// made for the moment.
class TableView {
 public:
  // Takes over the reader but only refers to the database and the catalog entry, which must
  // outlive the view.
  TableView(Database& db, TableEntry& entry, std::unique_ptr<table::TableReader> reader)
      : db_(db), entry_(entry), r_(std::move(reader)) {}

  void run();
  // The export's form and run, from the catalog.
  void exportCsv();

 private:
  // The frame fills rows 1 to 23 and the heading row 2, which leaves rows 3 to 22 for records, 78
  // columns wide.
  static constexpr int kTop = 3, kBottom = 22, kLeft = 1, kRight = 78;
  std::string title() const {
    return entry_.label + " - " + number(r_->count()) + cp(" записей, кодовая страница ") +
           codePageText(r_->facts().codePage);
  }
  std::string row(uint64_t n);
  std::string heading() const;
  void frame();
  void place(uint64_t n);
  void where();
  void handle(int k, BrowseView& view);
  void recordWindow();
  void showBytes(uint64_t n);
  std::string whereText(uint64_t n, const std::string& more) const;
  void gotoRecord();
  void find();
  void refresh();
  std::optional<size_t> firstMemoField() const;

  Database& db_;
  TableEntry& entry_;
  std::unique_ptr<table::TableReader> r_;
  // Counts from 1 and stays 1 in an empty table, so count() has to be checked before it is taken
  // for a real record.
  uint64_t current_ = 1;
  // The leftmost field shown; Left and Right move it, and both heading and row start from it.
  size_t firstField_ = 0;
  // Set only while run is working. place goes through it, so gotoRecord, find and refresh may be
  // called only from the key handling.
  BrowseView* view_ = nullptr;
  Value findField_, findText_;  // the last search's form, offered again
};

// Loads record n as a side effect, which the source's colours block relies on. A record that
// cannot be loaded gives a line saying so, and the browse goes on.
std::string TableView::row(uint64_t n) {
  std::string s = right(number(n), 8);
  if (!r_->load(n)) return padRight(s + cp(" запись не читается"), kRight - kLeft + 1);
  s += r_->deleted() ? "*" : " ";
  // Adding stops once the line is 80 characters or longer, so a table with many fields costs no
  // more than what fits on the screen.
  for (size_t i = firstField_; i < r_->fields().size() && s.size() < 80; ++i) s += " " + screenText(*r_, i);
  return padRight(s, kRight - kLeft + 1);
}

std::string TableView::heading() const {
  // Nine columns match the eight of the record number and the one of the deletion mark in row.
  std::string s = padRight(cp("  Запись"), 9);
  for (size_t i = firstField_; i < r_->fields().size() && s.size() < 80; ++i)
    s += " " + padRight(r_->fields()[i].name, screenWidth(r_->fields()[i]));
  return padRight(s, kRight - kLeft + 1);
}

void TableView::frame() {
  Console& con = console();
  con.setColour(kBackground);
  // Rows 0 and 24 are left out because the message and the key bar live there.
  con.clear(1, 0, 23, 79);
  con.setColour("W+/B,GR+/B");
  WINDOW(1, kLeft, 23, kRight, title());
  con.writeAt(2, kLeft, heading(), ColourSetting::parsePair("GR+/B"));
  keyBar(kTableScreen);
}

void TableView::where() {
  // The order of the tests matters: an empty table is never loaded from, and the deletion mark is
  // read only after the load succeeded.
  message(whereText(current_, r_->count() > 0 && r_->load(current_) && r_->deleted() ? cp(" (удалена)") : ""));
}

// The record at the cursor, with as many records above it as there are.
void TableView::place(uint64_t n) {
  // The upper bound is at least 1, since clamp needs its bounds in order; an empty table would
  // otherwise give it 1 and 0.
  current_ = std::clamp<uint64_t>(n, 1, std::max<uint64_t>(r_->count(), 1));
  // With a view 20 rows high, record 500 lands on row 10 and record 3 on row 3, as only two
  // records stand above it.
  view_->setCursorRow(std::min<int>(view_->height() / 2, static_cast<int>(current_)));
  view_->refreshAll();
}

// Looks from the leftmost shown field to the right, then among the fields scrolled off to the
// left. With field 3 leftmost and memos in 1 and 5, it picks 5.
std::optional<size_t> TableView::firstMemoField() const {
  for (size_t i = firstField_; i < r_->fields().size(); ++i)
    if (r_->fields()[i].memo()) return i;
  for (size_t i = 0; i < firstField_; ++i)
    if (r_->fields()[i].memo()) return i;
  return std::nullopt;
}

void TableView::run() {
  BrowseView::Source source;
  source.goFirst = [this] { current_ = 1; };
  source.goLast = [this] { current_ = std::max<uint64_t>(r_->count(), 1); };
  // Returns how far the cursor really moved, which is how the view learns it has met an end. From
  // record 5 of 8, a skip of 10 stops at 8 and returns 3, and a skip of -10 stops at 1 and returns
  // -4.
  source.skip = [this](long k) {
    const uint64_t last = std::max<uint64_t>(r_->count(), 1);
    const uint64_t before = current_;
    if (k > 0) current_ = std::min<uint64_t>(current_ + static_cast<uint64_t>(k), last);
    // Compared before subtracting, because the unsigned number would wrap round to a huge one
    // below zero.
    if (k < 0) current_ = current_ > static_cast<uint64_t>(-k) ? current_ - static_cast<uint64_t>(-k) : 1;
    return static_cast<long>(current_) - static_cast<long>(before);
  };
  source.value = [this] { return r_->count() == 0 ? padRight(cp("  (записей нет)"), 78) : row(current_); };
  // Trusts the deletion mark only when the loaded record is the one under the cursor; after a
  // failed load or in an empty table the ordinary colours are used.
  source.colours = [this]() -> BrowseView::Colours {
    return r_->count() > 0 && r_->loaded() == current_ && r_->deleted() ? BrowseView::Colours{5, 2}
                                                                        : BrowseView::Colours{1, 2};
  };
  BrowseView view(console(), kTop, kLeft, kBottom, kRight, source);
  view.setColourSetting(kRowsColour);
  // Points at a local variable, so it is cleared as soon as the browse ends.
  view_ = &view;
  frame();
  where();
  const Value handler = Value::makeBlock([this, &view](std::vector<Value>& a) {
    handle(keyCode(arg(a, 0)), view);
    return Value();
  });
  // Runs until handle sets STOP on Esc or F10.
  BROWSEMENU(view, handler);
  view_ = nullptr;
}

// Carries out one key and then rewrites the message row, since nearly any key may change the
// record or cover the row with a window.
void TableView::handle(int k, BrowseView& view) {
  Console& con = console();
  switch (k) {
    case key::kUp: view.up(); break;
    case key::kDown: view.down(); break;
    case key::kPgUp:
      // Paging up from the first record, or down from the last, is dropped here before it reaches
      // the view.
      if (current_ > 1) view.pageUp();
      break;
    case key::kPgDn:
      if (current_ < r_->count()) view.pageDown();
      break;
    case key::kHome:
    case key::kCtrlPgUp: view.goTop(); break;
    case key::kEnd:
    case key::kCtrlPgDn: view.goBottom(); break;
    case key::kLeft:
      if (firstField_ > 0) --firstField_;
      // The heading lies above the view's own rows, so refreshAll does not redraw it and it has to
      // be written separately.
      con.writeAt(2, kLeft, heading(), ColourSetting::parsePair("GR+/B"));
      view.refreshAll();
      break;
    case key::kRight:
      if (firstField_ + 1 < r_->fields().size()) ++firstField_;
      con.writeAt(2, kLeft, heading(), ColourSetting::parsePair("GR+/B"));
      view.refreshAll();
      break;
    case key::kEnter:
      if (r_->count() > 0) recordWindow();
      break;
    case key::kF2: showBytes(current_); break;
    case key::kF1: help(kTableScreen); break;
    case key::kF10:
    // Returns without the final message, as the browse is about to close.
    case key::kEsc: memvars().assign("STOP", Value(true)); return;
    default:
      if (k == key::fn(3))
        gotoRecord();
      else if (k == key::fn(4))
        find();
      else if (k == key::fn(5))
        refresh();
      else if (k == key::fn(6))
        exportCsv();
      else if (k == key::fn(9)) {
        // The record is loaded again before its memo is shown, because drawing the rows may have
        // left another one in the reader.
        const auto memo = firstMemoField();
        if (!memo)
          tell(cp("В таблице нет мемо-полей"));
        else if (r_->load(current_))
          showMemo(*r_, *memo);
      }
      break;
  }
  where();
}

// Where the person is: the database, the table, the record.
std::string TableView::whereText(uint64_t n, const std::string& more) const {
  return cp("База ") + db_.folder + " | " + entry_.label + cp(" | запись ") + number(n) + cp(" из ") +
         number(r_->count()) + more;
}

void TableView::showBytes(uint64_t n) {
  // A record that cannot be loaded, as in an empty table, opens no window.
  if (r_->load(n)) showText(entry_.label + cp(": байты записи ") + number(n), rawBytes(*r_), kTextScreen);
}

// Shows the record as a menu with one item for each field, memos in their short screen form. Enter
// opens the field under the cursor in the text viewer, over the menu.
void TableView::recordWindow() {
  if (!r_->load(current_)) return;
  const auto& fields = r_->fields();
  ValueList items;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = fields[i].memo() ? screenText(*r_, i) : fullText(*r_, i, 0);
    // Control characters would upset a one-line item. The cast is needed because letters above
    // 0x7F are negative where char is signed and would be blanked as well.
    for (char& c : v)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    items.emplace_back(" " + padRight(fields[i].name, 11) + padRight(typeText(fields[i]), 8) + v);
  }
  const Value menu = Value::makeList(std::move(items));
  const uint64_t n = current_;
  const std::string title =
      cp("Запись ") + number(n) + cp(" из ") + number(r_->count()) + (r_->deleted() ? cp(", удалена") : "");
  const Value handler = Value::makeBlock([this, n](std::vector<Value>& a) {
    const int k = keyCode(arg(a, 0));
    const size_t field = menuItem();
    if (k == key::kEnter) {
      // Loaded afresh by the number fixed when the window opened, so the value comes from this
      // record whatever the reader held last.
      if (r_->load(n) && field < r_->fields().size()) {
        if (r_->fields()[field].memo())
          showMemo(*r_, field);
        else
          showText(r_->fields()[field].name, fullText(*r_, field, 0), kTextScreen);
      }
    } else if (k == key::kF2) {
      showBytes(n);
    } else if (k == key::kF1) {
      help(kRecordScreen);
    } else if (k == key::kF10 || k == key::kEsc) {
      memvars().assign("STOP", Value(true));
    } else if (k != key::kLeft && k != key::kRight) {
      HANDLEMENU(k);
    }
    message(whereText(n, cp(" | поле ") + (field < r_->fields().size() ? r_->fields()[field].name : "")));
    return Value();
  });
  keyBar(kRecordScreen);
  message(whereText(n, ""));
  // The window is as tall as the list of fields, up to row 21: five fields take rows 3 to 7, and
  // more than 19 scroll.
  READMENU(
      3, 6, std::min(21, 3 + static_cast<int>(fields.size()) - 1), 73, menu,
      {.firstItem = 1, .title = title, .menuColour = kMenuColour, .titleColour = kTitleColour, .userBlock = handler});
  // The record window saves no picture of its own, so the table's key bar is drawn again here.
  keyBar(kTableScreen);
}

void TableView::gotoRecord() {
  Value n = Value::num(static_cast<double>(current_));
  if (!form(cp("К записи"), {{cp("Номер записи:"), &n, "9999999999"}})) return;
  // Anything that is not a number from 1 up goes to the first record; a number past the end is
  // brought back to the last by place.
  place(n.isNumber() && n.num() >= 1 ? static_cast<uint64_t>(n.num()) : 1);
}

// Searches forward from the record after the cursor and does not wrap round, so repeating it with
// the same form steps from match to match. The cursor moves only when a match is found.
void TableView::find() {
  const auto& fields = r_->fields();
  Value& fieldName = findField_;
  Value& text = findText_;
  // On the first search the form offers the table's first field and 40 blanks to type into; later
  // the members still hold what was typed.
  if (!fieldName.isText()) fieldName = Value(padRight(fields.empty() ? "" : fields[0].name, 10));
  if (!text.isText()) text = Value(std::string(40, ' '));
  if (!form(cp("Поиск"), {{cp("Поле:"), &fieldName, "@!"}, {cp("Начало значения:"), &text, ""}})) return;
  const dbf::Field* f = nullptr;
  size_t index = 0;
  for (size_t i = 0; i < fields.size(); ++i)
    if (upper(fields[i].name) == upper(allTrim(fieldName.text()))) f = &fields[index = i];
  if (f == nullptr) {
    tell(cp("В таблице нет поля ") + allTrim(fieldName.text()));
    return;
  }
  // The system's ordinary equality: the field's text begins with the one typed.
  const std::string wanted = trimRight(text.text());
  const bool isText = f->type == 'C' || f->memo();
  Progress progress(cp("Поиск: ") + f->name, r_->count());
  for (uint64_t n = current_ + 1; n <= r_->count(); ++n) {
    // The keyboard and the scale are visited once in 4096 records to keep the loop fast. From
    // record 1 the checks fall on 4097, 8193 and so on, and the scale first appears at 20481, the
    // first check past kScaleAfter.
    if ((n - current_) % 4096 == 0 && !progress.at(n)) return;
    if (!r_->load(n)) continue;
    std::string value = fullText(*r_, index, wanted.size() + 1);
    if (!isText) value = allTrim(value);
    // A value shorter than the wanted text compares as unequal, so it needs no check of its own.
    if (value.compare(0, wanted.size(), wanted) == 0) {
      place(n);
      return;
    }
  }
  tell(cp("Дальше записей, где ") + f->name + cp(" начинается с \"") + wanted + cp("\", нет"));
}

void TableView::exportCsv() {
  // The offered file name drops the folder and the extension: a label DATA\ART.DBF gives ART.csv,
  // padded to leave room for typing.
  std::string stem = entry_.label;
  if (const size_t slash = stem.find_last_of("\\/"); slash != std::string::npos) stem = stem.substr(slash + 1);
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem = stem.substr(0, dot);
  Value name(padRight(stem + ".csv", 50));
  Value withDeleted(false);
  if (!form(cp("Выгрузка в CSV (UTF-8)"),
            {{cp("Файл:"), &name, "@S40"}, {cp("С удалёнными (Y/N):"), &withDeleted, "Y"}}))
    return;
  const std::string target = allTrim(name.text());
  Env& env = files().env();
  const std::string path = hostPath(env, target);
  if (path.empty()) return tell(cp("Такое имя не называет файла: ") + target);
  DirEntry there;
  if (env.stat(path, &there).isOk()) {
    // Opening the file empties it, so this has to come first. The table and its memo file are
    // recognised by file identity, not by name, so another spelling or a link that leads to them
    // is refused too.
    DirEntry t, m;
    const bool ours = (env.stat(r_->tablePath(), &t).isOk() && t.id == there.id) ||
                      (!r_->memoPath().empty() && env.stat(r_->memoPath(), &m).isOk() && m.id == there.id);
    if (ours || !there.regular) return tell(cp("В ") + target + cp(" выгружать нельзя: это не файл для выгрузки"));
    if (!ask(cp("Файл ") + target + cp(" уже есть.;Заменить его?"))) return;
  }
  std::unique_ptr<File> out;
  OpenMode mode;
  mode.write = mode.create = mode.truncate = true;
  if (Status s = env.open(path, mode, &out); !s) return tell(cp("Файл ") + target + cp(" не создать: ") + cp(s.what()));
  // Serves both as the offset of the next piece and, at the end, as the size reported.
  uint64_t at = 0;
  Progress progress(cp("Выгрузка ") + entry_.label, r_->count());
  CsvOptions options;
  options.withDeleted = withDeleted.isLogical() && withDeleted.logical();
  options.progress = [&progress](uint64_t n) { return progress.at(n); };
  const CsvResult result = writeCsv(
      *r_,
      [&](std::string_view piece) {
        if (!out->write(at, piece.data(), piece.size()).isOk()) return false;
        at += piece.size();
        return true;
      },
      options);
  // Nothing removes the file after a stop or a failure, so those messages say that what is left is
  // incomplete.
  switch (result) {
    case CsvResult::Done: tell(cp("Выгружено в ") + target + ": " + number(at) + cp(" байт")); break;
    case CsvResult::Stopped: tell(cp("Выгрузка прервана; в ") + target + cp(" только начало таблицы")); break;
    case CsvResult::WriteFailed: tell(cp("Запись в ") + target + cp(" не удалась; файл неполный")); break;
    case CsvResult::ReadFailed: tell(cp("Таблица не дочитана (изменена другой программой?); файл неполный")); break;
  }
}

void TableView::refresh() {
  // With the file unchanged the key does nothing and the cursor stays where it is.
  if (!r_->changedOnDisk()) return;
  // Opened beside the old reader, which is replaced only on success, so after a failure the view
  // goes on with the table it had.
  std::unique_ptr<table::TableReader> fresh;
  if (const table::Failure f = table::TableReader::openNamed(files().env(), entry_.dosName, &fresh)) {
    tell(entry_.label + ": " + failureReason(f));
    return;
  }
  r_ = std::move(fresh);
  // The catalog shows these facts, so its line follows the new count when the person goes back.
  entry_.facts = r_->facts();
  // The table read again may have fewer fields, or none, so the leftmost field is kept within
  // them; place does the same for the record number.
  firstField_ = std::min(firstField_, r_->fields().empty() ? 0 : r_->fields().size() - 1);
  frame();
  place(current_);
}

// ---- the catalog ----------------------------------------------------------

const Screen kCatalogScreen{{"Помощь", "", "", "", "Обновить", "CSV", "", "Упаковка", "", "Выход"},
                            "Таблицы базы;;Стрелки, PgUp, PgDn, Home, End - по таблицам;Enter - записи таблицы;"
                            "F5 - прочитать заголовки заново;F6 - выгрузить таблицу в CSV;"
                            "F8 - упаковать базу, как quern-pack;Esc, F10 - выход"};

std::string catalogLine(const TableEntry& t) {
  const std::string name = " " + fitKeepingEnd(t.label, 12);
  // A table without facts shows the reason in place of its figures, behind a backslash that sets
  // the line apart from readable ones; entry 5 of kMenuColour is kept for such lines.
  if (!t.facts) return "\\" + padRight(name + " " + t.reason, 76);
  // A question mark means the deleted records have not been counted, while a blank memo size means
  // the table has no memo file.
  const table::TableFacts& f = *t.facts;
  return name + " " + right(number(f.count), 10) + " " + right(t.deleted ? number(*t.deleted) : "?", 8) + " " +
         right(number(f.tableSize), 12) + " " + right(f.hasMemo ? number(f.memoSize) : "", 12) + " " +
         padRight(dateText(f), 10) + " " + right(codePageText(f.codePage), 5) + " ";
}

// The widths repeat those of catalogLine, 13 for the blank and name and then 10, 8, 12, 12, 10 and
// 5, so a column changed there must change here.
std::string catalogHeading() {
  return padRight(cp(" Таблица"), 13) + " " + right(cp("Записей"), 10) + " " + right(cp("Удалено"), 8) + " " +
         right(cp("Таблица"), 12) + " " + right(cp("Мемо"), 12) + " " + padRight(cp("Изменена"), 10) + " " +
         right(cp("КП"), 5) + " ";
}

std::string databaseName(const Database& db) {
  switch (db.kind) {
    case Database::Kind::Configured: return cp("База ") + db.folder + cp(" (ATRIUM.INI)");
    case Database::Kind::Folder: return cp("Папка ") + db.folder;
    case Database::Kind::OneTable: return cp("Таблица ") + db.folder + (db.tables.empty() ? "" : db.tables[0].label);
  }
  return "";
}

void background() {
  Console& con = console();
  con.setColour(kBackground);
  con.clear();
  con.setCursorVisible(false);
}

// The table's reader, or nothing after saying why it cannot be read (kept
// in the catalog's entry until its headers are read again).
std::unique_ptr<table::TableReader> readerFor(TableEntry& t) {
  std::unique_ptr<table::TableReader> r;
  // A table already known to be unreadable is not tried again; the reason stored earlier is told
  // once more. A failure now drops the facts, and the catalog's next round shows the line with its
  // reason.
  if (t.facts) {
    if (const table::Failure f = table::TableReader::openNamed(files().env(), t.dosName, &r)) {
      t.facts.reset();
      t.reason = failureReason(f);
    }
  }
  if (!r) tell(t.label + ": " + t.reason);
  return r;
}

void openTable(Database& db, TableEntry& t) {
  auto r = readerFor(t);
  if (!r) return;
  const Console::Saved saved = console().save();
  TableView(db, t, std::move(r)).run();
  console().restore(saved);
}

void exportTable(Database& db, TableEntry& t) {
  if (auto r = readerFor(t)) TableView(db, t, std::move(r)).exportCsv();
}

// The console's backend while the packing run prints: the report is kept as
// well as shown.
class ReportCapture final : public ConsoleBackend {
 public:
  // The backend is borrowed and may be null, in which case the report is collected without being
  // shown.
  explicit ReportCapture(ConsoleBackend* out) : out_(out) {}
  ConsoleBackend* backend() const { return out_; }
  void present(const Console& c) override {
    if (out_) out_->present(c);
  }
  void printed(std::string_view text) override {
    report_ += text;
    if (out_) out_->printed(text);
  }
  void cleared() override {
    if (out_) out_->cleared();
  }
  const std::string& report() const { return report_; }

 private:
  ConsoleBackend* out_;
  std::string report_;
};

// The error output of the packing run into a file while it runs, so that its
// lines do not land on the screen; handed back afterwards.
class ErrorOutputCapture {
 public:
  ErrorOutputCapture() {
    // Text already buffered belongs to the old error output, so it is flushed before descriptor 2
    // changes.
    std::fflush(stderr);
    char name[] = "/tmp/quern-browse-XXXXXX";
    file_ = ::mkstemp(name);
    // Without a temporary file the error output stays as it was and stop returns nothing. With
    // one, the name is removed at once and the file lives on through its open descriptors, so none
    // is left behind even if the program dies.
    if (file_ < 0) return;
    ::unlink(name);
    saved_ = ::dup(2);
    ::dup2(file_, 2);
  }
  ~ErrorOutputCapture() { stop(); }
  // Puts the error output back and returns what was caught. A second call finds saved_ at -1 and
  // does nothing, so the destructor is harmless after an explicit stop and still restores the
  // output when an exception passes.
  std::string stop() {
    std::string lines;
    if (saved_ < 0) return lines;
    // Lines still in the buffer have to reach the file before descriptor 2 is switched back.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    char buf[4096];
    ssize_t n;
    // Reads by explicit offset, since writing has left the shared file position at the end.
    for (off_t at = 0; (n = ::pread(file_, buf, sizeof buf, at)) > 0; at += n)
      lines.append(buf, static_cast<size_t>(n));
    ::close(file_);
    return lines;
  }

 private:
  int file_ = -1;
  int saved_ = -1;
};

// Runs the library's packing program inside the browser, with its printed report, error output and
// progress redirected for the time of the run, then shows what was collected in the text viewer.
void pack(Database& db) {
  if (!db.packable()) {
    tell(
        cp("Упаковывает эта программа только базу из ATRIUM.INI, как quern-pack:;"
           "запустите quern-browse без аргументов в папке с ATRIUM.INI."));
    return;
  }
  if (!ask(cp("Упаковка базы ") + db.folder + ":;" +
           cp("индексы *.cdx будут удалены, из QUERN.DBF и всех таблиц,;"
              "которые он называет, уйдут помеченные на удаление записи,;"
              "мемо-файлы будут сжаты. Отменить это нельзя.;;Упаковать?")))
    return;
  Console& con = console();
  const Console::Saved saved = con.save();
  const std::string colour = con.setColour("W/N");
  ReportCapture capture(con.backend());
  con.setBackend(&capture);
  ErrorOutputCapture errors;
  std::string scaleFor;
  // The observer refers to local variables here, so it has to be taken off before the function
  // returns.
  tables().setProgressObserver([&](const std::string& file, const char*, double fraction) {
    // The box is drawn anew only when the work moves to another file. Names over 46 characters
    // keep their end, which holds the file name itself.
    if (file != scaleFor) {
      DRAWSCALE(19, 16, file.size() > 46 ? file.substr(file.size() - 46) : file, "W+/B,GR+/B");
      scaleFor = file;
    }
    SCALE(1, fraction);
    con.refresh();
  });
  int code = 0;
  // The packing program may end itself by throwing ProgramExit; caught here, it ends the run but
  // not the browser, and its code goes into the report.
  try {
    code = MAIN();
    tables().closeAll();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  tables().setProgressObserver({});
  const std::string notes = errors.stop();
  // The real backend returns before the picture is restored, so capture is no longer attached when
  // it goes out of scope.
  con.setBackend(capture.backend());
  con.setColour(colour);
  con.restore(saved);
  std::string text = capture.report();
  while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.erase(0, 1);
  if (!notes.empty()) text += "\r\n\r\n" + cp("Сообщения:") + "\r\n" + cp(notes);
  if (code != 0) text += "\r\n\r\n" + cp("Упаковка остановлена (код ") + number(static_cast<uint64_t>(code)) + ")";
  showText(cp("Отчёт об упаковке"), text, kTextScreen);
  // Packing changes counts, sizes and dates, so the catalog's facts are read again.
  survey(db);
}

}  // namespace

// Sets the application up, shows the title and then alternates between the catalog menu and the
// action chosen in it until the person leaves.
int runBrowser(Database& db) {
  Application publics;
  publics.rowmsg = kMessageRow;
  publics.msgcolor = kMessageColour;
  defineApplication(publics);
  settings().set(Setting::DateFormat, Value("dd.mm.yyyy"));

  TITUL({{cp("        Q U E R N"), cp("   Просмотр базы статей"), cp("  таблицы, записи, мемо,"),
          cp("  поиск, выгрузка в CSV"), "", cp("  Нажмите любую клавишу")},
         cp("Версия ") + QUERN_VERSION,
         cp("декабрь 2026"),  // as the library's gallery dates this version
         cp("Команда Quern"),
         cp("Москва"),
         cp("Поставщик:"),
         cp("Quern, свободная программа на C++20")});

  // A single readable table opens at once and leaving it ends the program. An unreadable one goes
  // on to the catalog, which shows the reason.
  if (db.kind == Database::Kind::OneTable && db.tables.size() == 1 && db.tables[0].facts) {
    background();
    openTable(db, db.tables[0]);
    return 0;
  }
  // Menu items count from 1, so a configured base with more than one table starts with the cursor
  // on the second.
  long current = db.kind == Database::Kind::Configured && db.tables.size() > 1 ? 2 : 1;
  for (bool leave = false; !leave;) {
    background();
    keyBar(kCatalogScreen);
    // Checked on each round, because a survey or a packing run may have changed the list since the
    // last one.
    if (db.tables.empty()) {
      tell(databaseName(db) + cp(": таблиц нет"));
      return 0;
    }
    ValueList items;
    for (const TableEntry& t : db.tables) items.emplace_back(catalogLine(t));
    const Value menu = Value::makeList(std::move(items));
    // Starts as Leave, so a menu that ends by any way other than stop leaves the program.
    enum class Then { Open, Refresh, Export, Pack, Leave } then = Then::Leave;
    auto describe = [&](size_t i) {
      if (i < db.tables.size())
        message(databaseName(db) + " | " + db.tables[i].label + " (" + number(i + 1) + cp(" из ") +
                number(db.tables.size()) + ")");
    };
    // Only notes the choice and ends the menu. The action waits until READMENU has returned,
    // because it redraws the screen and may change the tables this menu was built from.
    const Value handler = Value::makeBlock([&](std::vector<Value>& a) {
      const int k = keyCode(arg(a, 0));
      auto stop = [&](Then t) {
        then = t;
        memvars().assign("STOP", Value(true));
      };
      if (k == key::kEnter)
        stop(Then::Open);
      else if (k == key::kEsc || k == key::kF10)
        stop(Then::Leave);
      else if (k == key::kF1)
        help(kCatalogScreen);
      else if (k == key::fn(5))
        stop(Then::Refresh);
      else if (k == key::fn(6))
        stop(Then::Export);
      else if (k == key::fn(8))
        stop(Then::Pack);
      else if (k != key::kLeft && k != key::kRight)
        HANDLEMENU(k);
      // Comes after HANDLEMENU has moved the cursor, so the message names the table now under it.
      describe(menuItem());
      return Value();
    });
    describe(static_cast<size_t>(current - 1));
    console().setColour(kMenuColour);
    const long n = READMENU(3, 2, 21, 77, menu,
                            {.firstItem = current,
                             .title = catalogHeading(),
                             .menuColour = kMenuColour,
                             .titleColour = kTitleColour,
                             .userBlock = handler});
    // A menu left without a chosen item keeps the former position, so the action applies to the
    // table remembered there and the next round opens on it.
    if (n >= 1) current = n;
    TableEntry& t = db.tables[static_cast<size_t>(current - 1)];
    switch (then) {
      case Then::Open: openTable(db, t); break;
      case Then::Refresh: survey(db); break;
      case Then::Export: exportTable(db, t); break;
      case Then::Pack: pack(db); break;
      case Then::Leave: leave = true; break;
    }
  }
  return 0;
}

}  // namespace quern::browse
