// Prompts placed anywhere on the screen with one of them shown as the light
// bar, and the console's light-bar prompt menu that runs over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"

namespace quern {

struct Prompt {
  std::string text;
  int row = 0;
  int col = 0;
};

// Draws the prompts and moves the bar; it owns no keys, so each menu keeps its
// own key rules over the same drawing.
class LightBar {
 public:
  // `plain` and `bright` are the attributes of the other prompts and of the bar.
  LightBar(Console& console, std::vector<Prompt> prompts, uint8_t plain, uint8_t bright);

  int count() const { return static_cast<int>(prompts_.size()); }
  int current() const { return current_; }  // 1-based
  const Prompt& prompt(int n) const { return prompts_[static_cast<size_t>(n - 1)]; }

  // Every prompt plain, then the current one bright.
  void drawAll();
  // Puts the bar on prompt n; nothing is redrawn when it is there already.
  void moveTo(int n);
  // Sets the prompt that drawAll() shows bright.
  void setCurrent(int n) { current_ = n; }

 private:
  void draw(int n, uint8_t attr);
  Console& console_;
  std::vector<Prompt> prompts_;
  uint8_t plain_;
  uint8_t bright_;
  int current_ = 1;
};

// The console's light-bar prompt menu: Up and Left go to the previous prompt,
// Down and Right to the next (at the ends they wrap when `wrap` is on and stay
// otherwise), Home to the first, End to the last; Enter, PgUp and PgDn choose
// the current prompt; Esc gives 0; any other key chooses the first prompt whose
// text, leading blanks aside, begins with its character, letter case ignored.
// The prompts are drawn in the standard and enhanced pairs of the colour setting
// in force; `first` outside 1..count starts at the nearer end.
int runLightBarMenu(Console& console, Keyboard& keyboard, std::vector<Prompt> prompts, int first, bool wrap);

}  // namespace quern
