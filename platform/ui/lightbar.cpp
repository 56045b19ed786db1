/*
 * Draws prompts at their screen places, keeps one of them bright as the bar, and runs a key loop
 * over them until a prompt is chosen or Esc gives 0. The bar object holds the current number,
 * counted from 1, and the two colours; the menu function turns keys into moves of that number. The
 * number must be set and the prompts drawn before the first move, because a move repaints just the
 * two prompts it concerns.
 */
#include "platform/ui/lightbar.h"

#include <algorithm>

#include "platform/console/screen_area.h"
#include "platform/core/text.h"

namespace quern {

LightBar::LightBar(Console& console, std::vector<Prompt> prompts, uint8_t plain, uint8_t bright)
    : console_(console), prompts_(std::move(prompts)), plain_(plain), bright_(bright) {}

void LightBar::draw(int n, uint8_t attr) {
  const Prompt& p = prompt(n);
  writeClipped(console_, p.row, p.col, p.text, attr);  // a prompt past an edge is cut, never wrapped
}

void LightBar::drawAll() {
  for (int n = 1; n <= count(); ++n) draw(n, plain_);
  // A current number outside 1..count shows no bar, since prompt() does not check its index.
  if (current_ >= 1 && current_ <= count()) draw(current_, bright_);
}

void LightBar::moveTo(int n) {
  if (n == current_) return;
  draw(current_, plain_);
  current_ = n;
  draw(current_, bright_);
}

namespace {

// The first prompt whose text, leading blanks aside, begins with ch; 0 for none.
int promptByLetter(const LightBar& bar, char ch) {
  const char wanted = upperChar(ch);
  for (int n = 1; n <= bar.count(); ++n) {
    const std::string& t = bar.prompt(n).text;
    auto first = std::find_if(t.begin(), t.end(), [](char c) { return c != ' '; });
    if (first != t.end() && upperChar(*first) == wanted) return n;
  }
  return 0;
}

}  // namespace

int runLightBarMenu(Console& console, Keyboard& keyboard, std::vector<Prompt> prompts, int first, bool wrap) {
  if (prompts.empty()) return 0;
  const ColourSetting& colours = console.colours();
  LightBar bar(console, std::move(prompts), colours.standard(), colours.enhanced());
  bar.setCurrent(std::clamp(first, 1, bar.count()));
  bar.drawAll();
  const int last = bar.count();
  for (;;) {
    const int k = keyboard.wait();
    const int n = bar.current();
    switch (k) {
      case key::kEsc: return 0;
      case key::kEnter:
      case key::kPgUp:
      case key::kPgDn: return n;
      case key::kUp:
      case key::kLeft: bar.moveTo(n > 1 ? n - 1 : (wrap ? last : 1)); break;
      case key::kDown:
      case key::kRight: bar.moveTo(n < last ? n + 1 : (wrap ? 1 : last)); break;
      case key::kHome: bar.moveTo(1); break;
      case key::kEnd: bar.moveTo(last); break;
      default:
        // A code above 255 must not reach the cast: 321 would be cut to 65 and pass for the letter
        // A.
        if (k > 0 && k < 256) {
          if (int chosen = promptByLetter(bar, static_cast<char>(k))) {
            // The bar moves first, so the screen shows the choice when the menu returns.
            bar.moveTo(chosen);
            return chosen;
          }
        }
        break;
    }
  }
}

}  // namespace quern
