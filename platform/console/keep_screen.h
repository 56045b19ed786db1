// Giving the caller its screen and colour setting back: a routine that draws
// takes one of these guards first, and the caller gets back what it had however
// the routine ends, an argument error unwinding through it included.
#pragma once

#include <optional>
#include <string>

#include "platform/console/console.h"

namespace quern {

// The caller's colour setting, given back at the end of the scope. Given a
// colour, sets it for the scope (none keeps the caller's).
class KeepColour {
 public:
  explicit KeepColour(Console& con, const std::optional<std::string>& colour = std::nullopt)
      : con_(con), saved_(con.colourText()) {
    if (colour) con_.setColour(*colour);
  }
  ~KeepColour() { con_.setColour(saved_); }
  KeepColour(const KeepColour&) = delete;
  KeepColour& operator=(const KeepColour&) = delete;

  // The caller's setting.
  const std::string& saved() const { return saved_; }

 private:
  Console& con_;
  std::string saved_;
};

// The caller's screen and colour setting, given back at the end of the scope.
class KeepScreen {
 public:
  explicit KeepScreen(Console& con, const std::optional<std::string>& colour = std::nullopt)
      : screen_(con.save()), colour_(con, colour), con_(con) {}
  ~KeepScreen() {
    if (!leaveDrawn_) con_.restore(screen_);
  }
  KeepScreen(const KeepScreen&) = delete;
  KeepScreen& operator=(const KeepScreen&) = delete;

  const std::string& savedColour() const { return colour_.saved(); }
  // What the routine drew stays when it returns (a box left for the caller to
  // read); only the colour comes back. An error before this still gives the
  // screen back.
  void leaveDrawn() { leaveDrawn_ = true; }

 private:
  Console::Saved screen_;
  KeepColour colour_;  // restored after the screen, as the members end in reverse
  Console& con_;
  bool leaveDrawn_ = false;
};

}  // namespace quern
