/*
 * Holds the demonstrations and the two tables that list them for the menus. The number chooseShow
 * returns, less one, is the index into such a table, and runShow calls the function found there.
 * The shows reach the library through call, with arguments built by text, num and list, which turn
 * the UTF-8 of the source into CP866 values. Results come back as return values, as memory
 * variables or as the keyboard's last key. The two long jobs write sample files into the context's
 * scratch folder, move a scale while they work and remove the files at the end.
 */
#include "demo/gallery_shows.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"
#include "platform/core/number.h"
#include "platform/runtime/runtime.h"
#include "platform/script/expr.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"
#include "platform/table/tables.h"

namespace quern::demo {
namespace {

// Colours of the gallery's own boxes: black on grey, the answer white on blue.
constexpr const char* kBoxColour = "N/W,W+/B";

Value answers(std::initializer_list<const char*> utf8) {
  ValueList items;
  for (const char* a : utf8) items.push_back(text(a));
  return Value::makeList(std::move(items));
}

// The texts of a list as a CP866 list value.
Value texts(const std::vector<std::string>& utf8) {
  ValueList items;
  for (const auto& a : utf8) items.push_back(text(a));
  return Value::makeList(std::move(items));
}

// Text is given as it is, without the quoting of a literal; other values take their literal form.
std::string shown(const Value& v) { return v.isText() ? v.text() : literalForm(v); }

// Shows the screen now (a long job reads no key that would), at most 25
// times a second unless `always`.
class Redraw {
 public:
  // After a refresh at 0 ms, calls at 10 and 39 ms are dropped and one at 40 ms goes through. A
  // forced refresh also restarts the 40 ms.
  void now(bool always = false) {
    auto t = std::chrono::steady_clock::now();
    if (!always && t - last_ < std::chrono::milliseconds(40)) return;
    last_ = t;
    console().refresh();
  }

 private:
  std::chrono::steady_clock::time_point last_{};
};

// A progress scale for a job, the scale moved by the job's share done.
Progress scaleFor(const char* utf8Title, Redraw& redraw) {
  call("DRAWSCALE", {num(10), num(16), text(utf8Title), Value("W+/B,GR+/B")});
  // Forced, so that the empty scale is seen before the job makes its first report.
  redraw.now(true);
  // The returned function keeps a reference to redraw, so the caller's Redraw must outlive it;
  // both callers hold it as a local for the whole job.
  return [&redraw](double share) {
    // The share runs from 0 to 1 and is told in thousandths: 0.25 becomes 250 of 1000. The last
    // step is drawn even if the one before was less than 40 ms ago.
    call("SCALE", {num(1000), num(share * 1000)});
    redraw.now(share >= 1);
  };
}

std::string bytes(const std::string& path) {
  // With an error code file_size does not throw; a file that cannot be measured shows as "?" and
  // the show goes on.
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? "?" : std::to_string(n);
}

// --- windows and shadows

void windowsShow(GalleryContext&) {
  console().setColour("W+/B,GR+/B");
  call("WINDOW", {num(4), num(6), num(11), num(38), text("Обычное окно")});
  call("SAYAT", {num(6), num(8), text("Одинарная рамка сверху/слева,")});
  call("SAYAT", {num(7), num(8), text("двойная справа и снизу,")});
  call("SAYAT", {num(8), num(8), text("справа и снизу - тень.")});
  call("SAYAT", {num(9), num(8), text("WINDOW(4, 6, 11, 38, title)")});
  console().setColour("N/W,W+/R");
  call("WINDOW", {num(6), num(44), num(12), num(72), text("Другой стиль"), Value("AL")});
  call("SAYAT", {num(8), num(46), text("Окно второго вида:")});
  call("SAYAT", {num(9), num(46), text("WINDOW(..., title, \"AL\")")});
  call("SAYAT", {num(10), num(46), text("Байты рамки - как есть:")});
  call("SAYAT", {num(11), num(46), text("в CP866: ☺, ☻, полублоки")});
  console().setColour("GR+/G");
  call("WINDOW", {num(13), num(6), num(17), num(50), text("PAINT и CFILL")});
  call("SAYAT", {num(14), num(8), text("Эта строка перекрашена через PAINT,")});
  call("SAYAT", {num(15), num(8), text("а эта - записью атрибутов CFILL")});
  // Repaints text already on the screen, so it follows the SAYAT calls. The line has 35 characters
  // from column 8, which makes 42 its last column.
  call("PAINT", {num(14), num(8), num(14), num(42), Value("W+/R")});
  const std::string record{static_cast<char>(16), static_cast<char>(9), static_cast<char>(1), static_cast<char>(31),
                           static_cast<char>(0x3F)};
  call("CFILL", {Value(record)});
  console().setColour("N/GR");
  // Fills the rectangle in the colour just set. SHADOW below gets the same four corners, so a move
  // must change both calls and the text that quotes them.
  console().clear(14, 56, 16, 74);
  call("SAYAT", {num(14), num(57), text("Прямоугольник")});
  call("SAYAT", {num(15), num(57), text("без рамки и тень")});
  call("SAYAT", {num(16), num(57), text("SHADOW(14,56,...)")});
  call("SHADOW", {num(14), num(56), num(16), num(74)});
  // Waits for an answer. Without this box runShow would put the old screen back at once and the
  // windows would not be seen.
  call("WARNING", {text("Окна, тени и перекраска"), answers({"Дальше"}), Value(kBoxColour), num(19)});
}

// --- warnings and sounds

void warningsShow(GalleryContext&) {
  const std::vector<std::string> options = {"Да", "Нет", "Не знаю"};
  Value r =
      call("WARNING", {text("Вопрос в окне WARNING:;;Нравится ли вам библиотека?"), texts(options), Value("W+/R,N/W")});
  // The answer counts from 1 in the order of options; 0 means that none was chosen.
  const int answer = static_cast<int>(boundedWhole(r.num(), 0, 100000));
  // Esc in any of the item's boxes leaves the item.
  const auto escaped = [] { return keyboard().last() == key::kEsc; };
  // Must come before options[answer - 1] below, which has no element for 0.
  if (answer == 0) return;
  // The first answer sounds BEEP without arguments, the other two ALARM with BADKEY; the text of
  // the next box makes the same choice and has to agree with this line.
  call(answer == 1 ? "BEEP" : "ALARM", answer == 1 ? std::vector<Value>{} : std::vector<Value>{Value("BADKEY")});
  tell(cp("Ответ: ") + cp(options[answer - 1]) + cp(";;Прозвучал сигнал ") +
       (answer == 1 ? "BEEP()" : "ALARM(\"BADKEY\")") + ".");
  if (escaped()) return;
  call("NOTFOUND", {text("SAMPLE.TXT")});
  if (escaped()) return;
  console().setColour("W+/B");
  call("WINDOW", {num(5), num(10), num(12), num(69), text("MEMOSAY: текст с переносом слов")});
  call("MEMOSAY", {text("Длинный текст выводится в прямоугольник: строки переносятся по словам, "
                        "табуляция\tраскрывается, а оставшиеся строки окна очищаются. Всё, что не "
                        "поместилось, просто не показывается."),
                   num(6), num(12), num(11), num(67)});
  // Sounded before the box opens, since its text speaks of them as already heard.
  for (const char* kind : {"BADENTER", "WAIT", "BADKEY"}) call("ALARM", {Value(kind)});
  call("WARNING",
       {text("Прозвучали сигналы ALARM: BADENTER, WAIT, BADKEY"), answers({"Дальше"}), Value(kBoxColour), num(16)});
}

// --- progress scale over a real job: making and packing a sample table

void scaleShow(GalleryContext& context) {
  const ScratchFolder* scratch = context.scratch();
  if (!scratch) {
    tell(cp("Не удалось создать временную папку."));
    return;
  }
  Redraw redraw;
  SampleTable made;
  constexpr long kRecords = 600000;
  // The sample is written under a scale of its own; made receives the counts of records and
  // deleted ones that the final box reports.
  if (!writeSampleTable(scratch->path(), kRecords, &made, scaleFor("Создание образца базы", redraw))) {
    tell(cp("Не удалось записать образец базы в ") + hostNameToCp866(scratch->path()));
    return;
  }
  const std::string dbf = scratch->file("ARTICLES.DBF"), fpt = scratch->file("ARTICLES.FPT");
  // Sizes are taken before the table is opened, because packing rewrites what they measure.
  const std::string dbfBefore = bytes(dbf), fptBefore = bytes(fpt);

  Progress moved = scaleFor("Упаковка базы: PACK и сжатие мемо", redraw);
  Tables& t = tables();
  // The observer refers to the local moved, so it is taken off again below, before this function
  // returns on any path after this point.
  t.setProgressObserver([&](const std::string&, const char*, double share) { moved(share); });
  OpenRequest open;
  // The host's file name is turned into CP866 for the table layer and is given without an
  // extension.
  open.name = hostNameToCp866(scratch->file("ARTICLES"));
  open.alias = "GALLERY";
  open.shared = false;
  // Stays -1 when the table does not open. That is tested only after the observer is off and the
  // files are removed, so a failure cleans up as well.
  long kept = -1;
  const auto start = std::chrono::steady_clock::now();
  if (t.use(open)) {
    t.memoPack();
    t.pack();
    t.settle();  // the packing is done here
    // Counted after settle, when the deleted records are gone; before it the number would not yet
    // tell the result of the packing.
    kept = t.recordCount();
    t.close();
  }
  t.setProgressObserver({});
  // Brings the scale to its end whatever share was reported last.
  moved(1);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  // Read between closing the table and removing its files; later both would show "?".
  const std::string dbfAfter = bytes(dbf), fptAfter = bytes(fpt);
  // 80 MB that nothing needs any more.
  std::error_code ec;
  // The error code keeps a failed removal from throwing, and its value is not looked at.
  std::filesystem::remove(dbf, ec);
  std::filesystem::remove(fpt, ec);
  if (kept < 0) {
    tell(cp("Таблица не открылась."));
    return;
  }
  tell(cp("Упаковано: ") + std::to_string(made.records) + cp(" записей, из них удалённых ") +
       std::to_string(made.deleted) + cp(";осталось ") + std::to_string(kept) + cp(" записей.;;ARTICLES.DBF: ") +
       dbfBefore + " -> " + dbfAfter + cp(" байт;ARTICLES.FPT: ") + fptBefore + " -> " + fptAfter +
       cp(" байт;;Упаковка заняла ") + seconds + cp(" с."));
}

// --- menus of every kind

void browseMenuShow(GalleryContext&) {
  std::vector<std::string> items;
  const char* months[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                          "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  for (int q = 0; q < 4; ++q) {
    // A leading backslash marks a line that cannot be chosen, here the heading of a quarter. Such
    // lines still count in the menu's numbers.
    items.push_back(std::string("\\") + std::to_string(q + 1) + " квартал");
    for (int m = 0; m < 3; ++m) items.push_back(std::string(" ") + months[q * 3 + m]);
    if (q < 3) items.push_back("\\-");
  }
  Value menu = texts(items);
  Value n = call("READMENU", {num(6), num(30), num(15), num(49), menu, num(2), text("Месяц"), Value(),
                              Value(kMenuColour), Value(kMenuTitleColour)});
  const long chosen = static_cast<long>(boundedWhole(n.num(), 0, 100000));
  // Numbers count from 1 over all lines: 7 is index 6, April, after a heading, three months, a
  // rule and the second heading. The text comes from the converted list, so it needs no cp.
  tell(chosen ? cp("READMENU вернул ") + std::to_string(chosen) + ":;" + menu.list()->at(chosen - 1).text()
              : cp("READMENU вернул 0 (Esc)"));
}

void promptMenuShow(GalleryContext&) {
  console().setColour("N/W,W+/B");
  call("WINDOW", {num(8), num(20), num(14), num(59), text("PROMPTMENU")});
  call("SAYAT", {num(10), num(22), text("Подсказки стоят где угодно на экране:")});
  ValueList prompts;
  const char* labels[] = {"Открыть", "Сохранить", "Печать", "Закрыть"};
  // Rows and columns run parallel to labels and make two lines of two: the third prompt stands at
  // row 13, column 24, under the first.
  const int rows[] = {12, 12, 13, 13}, cols[] = {24, 40, 24, 40};
  for (int i = 0; i < 4; ++i) prompts.push_back(list({text(labels[i]), num(rows[i]), num(cols[i])}));
  Value n = call("PROMPTMENU", {Value::makeList(std::move(prompts)), num(1)});
  const long chosen = static_cast<long>(boundedWhole(n.num(), 0, 100000));
  // The label is looked up for a nonzero number only, since 0 would index before the array.
  tell(cp("PROMPTMENU вернул ") + std::to_string(chosen) + (chosen ? cp(": ") + cp(labels[chosen - 1]) : ""));
}

void yesNoShow(GalleryContext&) {
  console().setColour("W+/B,N/W");
  call("WINDOW", {num(10), num(16), num(12), num(62), text("ANSWERYES")});
  Value yes = call("ANSWERYES", {num(11), num(19), text("Сохранить изменения перед выходом?"), Value(false)});
  tell(cp("ANSWERYES вернул ") + literalForm(yes));
}

void horizontalShow(GalleryContext&) {
  console().setColour("N/BG,W+/B");
  // Paints the whole of row 1 in the menu's colour first, so the bar reaches past the last item to
  // the screen's edge.
  console().clear(1, 0, 1, 79);
  std::vector<std::string> items = {"Файл", "Правка", "Вид", "Окно", "Справка"};
  Value n = call("HORMENU", {num(1), num(2), texts(items), num(1), Value("N/BG,W+/B")});
  const long chosen = static_cast<long>(boundedWhole(n.num(), 0, 100000));
  tell(cp("HORMENU вернул ") + std::to_string(chosen) + (chosen ? cp(": ") + cp(items[chosen - 1]) : ""));
}

void choiceListShow(GalleryContext&) {
  console().setColour("W+/RB,GR+/N,,,W/RB");
  // Of the seven lines the third, fourth and sixth start with a backslash. They keep their
  // numbers, so "Экспорт" is 5 and is found at items[4].
  std::vector<std::string> items = {"Новый документ", "Открыть...", "\\-",  "\\Печать (нет принтера)",
                                    "Экспорт",        "\\=",        "Выход"};
  Value n =
      call("READMENUOL", {num(7), num(30), num(13), num(52), texts(items), num(7), num(1), text("Файл"), Value()});
  const long chosen = static_cast<long>(boundedWhole(n.num(), 0, 100000));
  tell(cp("READMENUOL вернул ") + std::to_string(chosen) + (chosen ? cp(": ") + cp(items[chosen - 1]) : ""));
}

void statusShow(GalleryContext&) {
  std::vector<std::string> items = {"  Звук", "  Тени у окон", "  Часы", "  Автосохранение", "  Подсказки"};
  // One mark for each item in the same order, so a new item needs a new mark.
  Value marks = list({Value(true), Value(true), Value(false), Value(false), Value(true)});
  Value got = call("STATUSMENU", {num(8), num(28), num(12), num(51), texts(items), marks, Value(), Value(),
                                  text("Настройки"), Value(), Value(kMenuColour), Value(kMenuTitleColour)});
  tell(cp("STATUSMENU (Пробел - отметка, Enter):;") + literalForm(got));
}

void multiShow(GalleryContext&) {
  std::vector<std::string> items = {"  Алматы", "  Астана", "  Москва", "  Новосибирск",
                                    "  Омск",   "  Самара", "  Томск",  "  Уфа"};
  Value got = call("MULTIMENU", {num(7), num(30), num(14), num(49), texts(items), num(1), text("Города"), Value("*"),
                                 Value(), Value(), Value(kMenuColour), Value(kMenuTitleColour)});
  tell(cp("MULTIMENU: номера в порядке отметки;") + literalForm(got));
}

const std::vector<Show>& menuShows() {
  // Built on the first call and kept for the program's life, so references and pointers to its
  // entries stay good while menus are open.
  static const std::vector<Show> shows = {
      {"Просмотровое меню",
       "READMENU: меню в рамке над массивом строк, с недоступными строками",
       {"READMENU"},
       browseMenuShow},
      {"Подсказки на экране",
       "PROMPTMENU: выбор среди подсказок, расставленных по экрану",
       {"PROMPTMENU", "WINDOW"},
       promptMenuShow},
      {"Да или нет", "ANSWERYES: вопрос в одну строку с ответами Да и Нет", {"ANSWERYES", "WINDOW"}, yesNoShow},
      {"Горизонтальное меню", "HORMENU: меню в одну строку, выбор первой буквой", {"HORMENU"}, horizontalShow},
      {"Список выбора",
       "READMENUOL: меню над списком выбора; правила и недоступные строки",
       {"READMENUOL"},
       choiceListShow},
      {"Меню состояний", "STATUSMENU: отметки вкл/выкл для каждого пункта (Пробел, +, -)", {"STATUSMENU"}, statusShow},
      {"Множественный выбор", "MULTIMENU: номера отмеченных пунктов в порядке отметки", {"MULTIMENU"}, multiShow},
  };
  return shows;
}

void menusShow(GalleryContext& context) {
  for (int current = 1;;) {
    // Rows 7 to 13 give one line to each of the seven shows.
    int n = chooseShow(menuShows(), current, 7, 26, 13, 53, cp("Меню всех видов"));
    // F10 is passed on as a flag in the context: this function returns through runShow, and the
    // main loop then sees the flag and ends.
    if (n < 0) context.leave();
    // Unlike the main loop, this one does not ask which key gave 0, so Left and Right go back to
    // the main menu just as Esc does.
    if (n <= 0) return;
    current = n;
    runShow(menuShows()[static_cast<size_t>(n - 1)], context);
  }
}

// --- the viewer

void pickedFileShow(GalleryContext&) {
  Value name = call("GETFILE", {num(6), num(26), num(17), num(53), Value("*"), Value(true), text("Файлы этой папки")});
  // An empty name means that no file was picked, and there is nothing to view.
  if (name.text().empty()) return;
  call("TEXTVIEW", {name, Value(), num(1), num(1), num(23), num(78), name});
}

void largeFileShow(GalleryContext& context) {
  const ScratchFolder* folder = context.scratch();
  Redraw redraw;
  const std::string path = folder ? folder->file("MILLION.TXT") : "";
  // Without a folder the first test is already true, so nothing is written to the empty path.
  if (!folder || !writeSampleText(path, 1000000, scaleFor("Создание файла в миллион строк", redraw))) {
    tell(cp("Не удалось записать большой файл во временную папку."));
  } else {
    call("TEXTVIEW", {Value(hostNameToCp866(path)), Value(), num(1), num(1), num(23), num(78),
                      text("Миллион строк: End, Home, PgDn, стрелки; Esc - выход")});
  }
  std::error_code ec;
  // Runs after a failed write too, so a half-written file does not stay behind.
  if (folder) std::filesystem::remove(path, ec);
}

// --- amounts in words

void amountShow(GalleryContext&) {
  // Bounds the life of the private SUMMA, which is gone when the show returns by either way out.
  Memvars::Scope scope(memvars());
  memvars().declarePrivate("SUMMA", num(1234.56));
  console().setColour("W+/B,N/W");
  call("WINDOW", {num(8), num(14), num(12), num(64), text("Сумма прописью")});
  call("SAYAT", {num(10), num(16), text("Введите сумму:")});
  // The form names the variable, and GETARRAY edits it in place. The label's 14 characters end at
  // column 29, so a field at 31 leaves one blank between them.
  Value form = list({list(
      {Value("SUMMA"), Value("N"), Value(), Value(), num(10), num(31), Value(), Value("@K 999999999.99"), Value()})});
  call("GETARRAY", {form, Value("W+/B,N/W")});
  if (keyboard().last() == key::kEsc) return;
  // Read back after the form, since the entered amount is in the variable and not in GETARRAY's
  // result.
  const Value summa = *memvars().find("SUMMA");
  char figures[48];
  std::snprintf(figures, sizeof figures, "%.2f", summa.isNumber() ? summa.num() : 0.0);
  console().setColour("N/W,W+/B");
  call("WINDOW", {num(5), num(4), num(15), num(75), text("RUB и TENGE")});
  call("SAYAT", {num(7), num(6), Value(cp("Сумма: ") + figures)});
  // The words may need more than one line, so they are wrapped into rows 9 and 10, columns 6 to
  // 73; the TENGE text has rows 12 and 13.
  call("MEMOSAY", {call("RUB", {summa}), num(9), num(6), num(10), num(73)});
  call("MEMOSAY", {call("TENGE", {summa}), num(12), num(6), num(13), num(73)});
  call("WARNING", {text("Сумма прописью: RUB и TENGE"), answers({"Дальше"}), Value(kBoxColour), num(17)});
}

// --- strings and dates

void stringsShow(GalleryContext&) {
  // Each call as a person would type it for quern-demo, with its value.
  const char* calls[] = {
      "CENTER(0, 80, \"Заголовок\")",
      "S := \"  alpha, beta\"; W := NEXTWORD(@S, \", \"); {W, S}",
      "ALLTRANS(\"мама мыла раму\", \"ма\", \"па\")",
      "DIVSTR(\"Строка делится на части\", 10, 15)",
      "NUMPOS(\"Заказ 2026/17\")",
      "ADDBACKSLA(\"C:\\BASE\")",
      "PREPDATE(STOD(\"20261223\"))",
  };
  console().setColour("W+/B,GR+/B");
  call("WINDOW", {num(3), num(3), num(18), num(76), text("Строки и даты: вызов и его значение")});
  // Each call takes two rows, so seven fill rows 4 to 17 of a window whose frame is at 3 and 18.
  // An eighth needs a taller window.
  int row = 4;
  for (const char* c : calls) {
    std::string result;
    try {
      // The string shown is also the one evaluated, so call and value cannot drift apart.
      // Assignments in it, such as S and W in the second, go to the shared memory variables.
      result = shown(Expression::parse(c, routineTable()).evaluate(memvars()));
    } catch (const UnknownRoutine&) {
      result = cp("(нет в этой сборке)");
    }
    console().setColour("BG+/B");
    console().writeAt(row, 5, cp(c));
    console().setColour("W+/B");
    // In CP866 a character is one byte, so the cut counts columns: "= " takes 9 and 10, and 64
    // characters end at column 74.
    console().writeAt(row + 1, 9, "= " + result.substr(0, 64));  // up to the window's right frame
    row += 2;
  }
  call("WARNING", {text("Строковые и календарные помощники"), answers({"Дальше"}), Value(kBoxColour), num(20)});
}

// --- an entry form over several variables

void formShow(GalleryContext&) {
  Memvars::Scope scope(memvars());
  Memvars& vars = memvars();
  // The variables are declared before the form is used because its fields refer to them by name.
  vars.declarePrivate("FIO", text("Иванов Иван"));
  vars.declarePrivate("BORN", Value(call("STOD", {Value("19800115")})));
  vars.declarePrivate("SALARY", num(45000));
  vars.declarePrivate("STAFF", Value(true));
  vars.declarePrivate("NOTES", text("Принят на работу в 2020 году."));
  console().setColour("W+/B,N/BG");
  call("WINDOW", {num(4), num(12), num(16), num(66), text("Карточка сотрудника")});
  const char* labels[] = {"Фамилия, имя:", "Родился:", "Оклад:", "В штате:", "Заметки:"};
  // Gives rows 6, 8, 10, 12 and 14, the same rows that the fields below are placed on.
  for (int i = 0; i < 5; ++i) call("SAYAT", {num(6 + i * 2), num(14), text(labels[i])});
  // Lays out the nine places of a field description, the unused ones empty, as amountShow does by
  // hand. The memo field puts 15 and 64 where the others have no bottom and a picture: the lower
  // right corner of its area.
  auto field = [](const char* name, const char* kind, int row, int col, Value bottom, Value picture) {
    return list({Value(name), Value(kind), Value(), Value(), num(row), num(col), bottom, picture, Value()});
  };
  Value form = list({field("FIO", "C", 6, 30, Value(), Value("@S25")), field("BORN", "D", 8, 30, Value(), Value()),
                     field("SALARY", "N", 10, 30, Value(), Value("9999999.99")),
                     field("STAFF", "L", 12, 30, Value(), Value("Y")), field("NOTES", "M", 14, 30, num(15), num(64))});
  // Draws all the fields with their starting values before GETARRAY begins to edit them.
  call("SAYARRAY", {form, Value("W+/B,N/BG")});
  // The memo field is the last: Ctrl-W keeps its text and stays in it, Esc ends the form.
  call("MSGLINE", {text("Enter, стрелки - поля; в заметках Ctrl-W сохраняет текст; Esc - конец формы")});
  call("GETARRAY", {form, Value("W+/B,N/BG")});
  std::string out = cp("Переменные после GETARRAY:;");
  // Esc is the usual end of this form, so it is not tested and the variables are listed in any
  // case. find is dereferenced directly, which relies on the names being those declared above.
  for (const char* name : {"FIO", "BORN", "SALARY", "STAFF", "NOTES"})
    out += std::string(name) + " = " + literalForm(*vars.find(name)).substr(0, 50) + ";";
  tell(out);
}

}  // namespace

const ScratchFolder* GalleryContext::scratch() {
  // Made once, on first need. If that fails, the object is kept and not tried again, so later
  // calls return nullptr too. The context owns the folder; callers must not delete it or keep the
  // pointer longer than the context.
  if (!scratch_) scratch_ = std::make_unique<ScratchFolder>();
  return scratch_->ok() ? scratch_.get() : nullptr;
}

const std::vector<Show>& mainShows() {
  // An entry's place is its menu number, rules included, and rules are the entries with a null
  // run. The routine names feed the F2 box and control no calls, so a show that changes what it
  // calls needs its list changed by hand.
  static const std::vector<Show> shows = {
      {"Окна и тени",
       "WINDOW, SHADOW, PAINT, CFILL; окно второго вида рисует байты рамки как есть",
       {"WINDOW", "SHADOW", "PAINT", "CFILL", "WARNING"},
       windowsShow},
      {"Предупреждения и звуки",
       "WARNING с ответами, NOTFOUND, MEMOSAY, сигналы ALARM и BEEP",
       {"WARNING", "NOTFOUND", "MEMOSAY", "ALARM", "BEEP"},
       warningsShow},
      {"Шкала выполнения",
       "DRAWSCALE и SCALE во время упаковки образца базы во временной папке",
       {"DRAWSCALE", "SCALE", "WARNING"},
       scaleShow},
      {"\\-", "", {}, nullptr},
      {"Меню всех видов",
       "Семь видов: просмотровое, подсказки, да/нет, строка, список, состояния, отметки",
       {"READMENU"},
       menusShow},
      {"\\-", "", {}, nullptr},
      {"Просмотр файла",
       "GETFILE выбирает файл этой папки, TEXTVIEW показывает его",
       {"GETFILE", "TEXTVIEW"},
       pickedFileShow},
      {"Просмотр большого файла",
       "TEXTVIEW на файле в миллион строк: End и Home мгновенно",
       {"TEXTVIEW", "DRAWSCALE", "SCALE"},
       largeFileShow},
      {"\\-", "", {}, nullptr},
      {"Сумма прописью",
       "RUB и TENGE для суммы, введённой в форме GETARRAY",
       {"GETARRAY", "RUB", "TENGE", "MEMOSAY", "WARNING"},
       amountShow},
      {"Строки и даты",
       "CENTER, NEXTWORD, ALLTRANS, DIVSTR, PREPDATE и другие помощники",
       {"WINDOW", "WARNING"},
       stringsShow},
      {"Форма ввода",
       "SAYARRAY и GETARRAY: форма над пятью переменными, с мемо-полем",
       {"SAYARRAY", "GETARRAY", "WINDOW"},
       formShow},
  };
  return shows;
}

Value call(std::string_view name, std::vector<Value> args) {
  return callRoutine(Value(std::string(name)), std::move(args), name, routineTable());
}

Value text(std::string_view utf8) { return Value(cp(utf8)); }
Value num(double v) { return Value::num(v); }
Value list(std::initializer_list<Value> items) { return Value::makeList(ValueList(items)); }

// Returns nothing, so a caller that must know whether the box was left with Esc asks the keyboard
// for its last key.
void tell(const std::string& lines) { call("WARNING", {Value(lines), answers({"Ok"}), Value(kBoxColour)}); }

}  // namespace quern::demo
