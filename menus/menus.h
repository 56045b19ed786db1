// Module MENUS: light-bar prompt menus, yes/no questions, the key bar, framed
// choice menus, browse menus over menu arrays, status and multi-select menus.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/routines.h"
#include "platform/ui/lightbar.h"

namespace quern {

// A light bar over prompts the caller has placed on the screen; wraps at both
// ends, PgUp and PgDn jump to the first and last prompt. Returns the chosen
// prompt's number, 0 after Esc. `first` empty, below 1 or above the count: 1.
int PROMPTMENU(const std::vector<Prompt>& prompts, std::optional<long> first = std::nullopt);
// A yes/no question at (row, col); true only when "Да " is chosen.
bool ANSWERYES(int row, int col, const std::string& question, bool yesFirst = false);
// Prompts laid out on one row from (row, col), one blank apart, run by the
// console's light-bar prompt menu. 0 after Esc.
int HORMENU(int row, int col, const std::vector<std::string>& prompts, std::optional<long> first = std::nullopt,
            std::optional<std::string> color = std::nullopt);
// The key bar: ten numbered labels on a row; its layout is kept for HIGHLIGHT.
void MENUPROMPT(int row, const std::vector<std::string>& labels, std::optional<std::string> numberColor = std::nullopt,
                std::optional<std::string> labelColor = std::nullopt);
// Redraws label `index` (1..10) of the key bar at its recorded place.
void HIGHLIGHT(const std::vector<std::string>& labels, int index, std::optional<std::string> color = std::nullopt);

void registerMenuRoutines(RoutineTable& table);

}  // namespace quern
