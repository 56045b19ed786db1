// Module SCREEN beyond the windows: warnings, the message line, memo texts in
// a rectangle, the not-found box, sound signals, the progress scale and the
// title screens. Texts are CP866. Like the windows, nothing is ever written
// past an edge of the 80x25 screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/routines.h"

namespace quern {

// WARNING: a box with the lines of `message` (";" separates them) and, when
// `answers` holds any, a row of answers chosen with the prompt menu; returns
// the chosen answer from 1, or 0 after Esc or when there are no answers.
// Without answers the box stays on the screen; with them the screen is
// restored. The colour setting is always restored.
// \args `message`; `answers`, a list of texts; `colour`; `top`, `left`, the box's corner (centred by default);
//   `wintype` (`winType` here), as WINDOW's
// \value the answer's number from 1, 0 after Esc or without answers
// \reads none
// \usage `WARNING("Склад открыт;Продолжить?", {"Да", "Нет"})`
int WARNING(std::string_view message, const std::vector<std::string>& answers = {},
            std::optional<std::string> colour = std::nullopt, std::optional<int> top = std::nullopt,
            std::optional<int> left = std::nullopt, std::optional<std::string> winType = std::nullopt);
// The lines of a warning's message: cut at each ";", no empty last line.
std::vector<std::string> warningLines(std::string_view message);

// MSGLINE: clears the application's message line (public ROWMSG, in the
// colours of public MSGCOLOR) and centres `message` on it. A message too wide
// to be centred starts at column 0 and is cut at the right edge.
// \args `message`; none clears the line
// \value nothing (NIL by name)
// \reads ROWMSG, MSGCOLOR
// \usage `MSGLINE("Сохранено")`
void MSGLINE(std::optional<std::string> message = std::nullopt);

// NOTFOUND: a yellow-on-red box saying that file `name` was not found, in
// English when `lang` begins with "E" (any case), otherwise in Russian; two
// tones, a key, and the screen and colours as they were.
// \args `file` (`name` here); `lang`
// \value nothing (NIL by name)
// \reads none
// \usage `NOTFOUND("DATA.DBF", "E")`
void NOTFOUND(std::string_view name, std::optional<std::string> lang = std::nullopt);

// MEMOSAY: the text word-wrapped (tabs of 3) into the rectangle in the current
// colour; the rows it does not fill are cleared, with the cursor on the first.
// \args `text`; `top`, `left`, `bottom`, `right`
// \value nothing (NIL by name)
// \reads none
// \usage `MEMOSAY("Приход и расход товаров за месяц", 3, 6, 6, 40)`
void MEMOSAY(std::string_view text, int top, int left, int bottom, int right);

// ALARM: the signal whose name the kind (upper-cased) begins with: BADENTER,
// WAIT, BADKEY, or the default two tones. BEEP: a short two-tone beep.
// \args `kind`
// \value nothing (NIL by name)
// \reads none
// \usage `ALARM("BADKEY")`
void ALARM(std::string_view kind);
// BEEP: a short two-tone beep.
// \args none
// \value nothing (NIL by name)
// \reads none
// \usage `BEEP()`
void BEEP();

// The progress scale's values, set by DRAWSCALE and read by SCALE; one for each runtime.
struct ScaleSettings {
  int yScale = 0;                            // row of the scale window's top edge
  int xScale = 0;                            // column of the ruler's first character
  std::string colorScale = "W/N,N/W,,,W/N";  // colours SCALE draws in
};
ScaleSettings& scaleSettings();
// The ruler, 41 characters from 0 % to 100 %.
std::string scaleRuler();

// DRAWSCALE: a framed window (unless `drawWindow` is false) with the ruler at
// row y + 2 from column x and the figure "  0.0%" after it.
// \args `y`, `x`; `title`; `colour` (into SCALE's colours); `drawwindow` (`drawWindow` here); `wintype` (`winType`), as
//   WINDOW's
// \value nothing (NIL by name)
// \reads none
// \usage `DRAWSCALE(10, 10, "Копирование")`
void DRAWSCALE(int y, int x, std::optional<std::string> title = std::nullopt,
               std::optional<std::string> colour = std::nullopt, std::optional<bool> drawWindow = std::nullopt,
               std::optional<std::string> winType = std::nullopt);
// SCALE: the bar and the percentage for `done` of `total` (a share above 1
// counts as 1, a total of 0 as 0 %).
// \args `total`, `done`
// \value nothing (NIL by name)
// \reads none
// \usage `DRAWSCALE(10, 10, "Копирование"); SCALE(3, 1)`
void SCALE(double total, double done);

// The colours the title line passes through while the title screen waits.
inline constexpr std::array<uint8_t, 4> kTitleFlash = {26, 27, 29, 31};
// The pause between two colours of the title line.
inline constexpr int kTitleFlashMs = 100;

struct TitleTexts {
  std::vector<std::string> lines;  // six title lines (a missing one shows nothing)
  std::string version, versionDate, author, town, dealerCaption, dealer;
};
// TITUL: the title screen; flashes the sixth title line until a key is
// pressed, and takes that key and every key typed before it.
// \args `lines`, a list of six texts; `namearm`, `version`, `verdate`, `author`, `town`, `dealerword`, `dealer` (from
//   C++ the fields of TitleTexts)
// \value nothing (NIL by name)
// \reads none
// \usage
//   `TITUL({"", "", "Склад", "", "", "Нажмите любую клавишу"}, "АРМ", "1.0", "2026", "Автор", "Город", "Дилер", "")`
void TITUL(const TitleTexts& texts);
// The six background lines of the title screen, unscrambled.
std::vector<std::string> titleBackground();

// SUBTITLE: the working background with the workstation name on top and the
// authors' line at the bottom (publics MAINFON and COLOR1 give its colours).
// \args `namearm` (`workstation` here); `authors`
// \value nothing (NIL by name)
// \reads MAINFON, COLOR1
// \usage `SUBTITLE("Склад", "Авторы")`
void SUBTITLE(std::string_view workstation, std::string_view authors);

// WARNING ... SUBTITLE for callers by name.
void registerScreenRoutines(RoutineTable& table);

}  // namespace quern
