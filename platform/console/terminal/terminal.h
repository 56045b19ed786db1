// The real terminal: an ncursesw session on the controlling terminal that
// presents the 80x25 cell buffer, reads keys through the key decoder and rings
// the bell for tones. Output goes to /dev/tty, so standard output stays free
// for the program's own lines (and for a redirected log).
#pragma once

#include <memory>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/core/errors.h"

namespace quern {

// A person can be asked: standard input is a terminal, the controlling
// terminal can be opened and its type is known.
bool terminalAvailable();

// One session; only one exists at a time. While it lives the terminal is in
// raw-ish mode with the screen drawn by us; its end gives the terminal back as
// it was (the lines printed before come back on terminals with an alternate screen).
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // False when the terminal could not be started; nothing else works then.
  bool ok() const;
  ConsoleBackend& backend();
  KeySource& keys();
  SpeakerBackend& speaker();

  // Makes the session the console's backend, the keyboard's source and the
  // speaker's backend, and draws the whole screen; the destructor puts back
  // what was there before.
  void install(Console& console, Keyboard& keyboard, Speaker& speaker);
  // Gives the terminal back now (the destructor does it too); afterwards the
  // session draws nothing and reads no keys. Used before the program writes
  // its last words to the error output, so that they stay on the terminal.
  void end();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A routine the terminal's handler of the fatal signals calls first, before
// it gives the terminal back and the signal ends the program: it must be
// async-signal-safe. nullptr for none.
void setSignalCleanup(void (*cleanup)());

// For batch programs that print plain lines: when a terminal is there, the
// default error handling asks through the alert box, drawn on a terminal
// session that lasts only while the question is open; afterwards the terminal
// shows the plain lines again. Without a terminal nothing changes.
void installTerminalAlerts(ErrorHandling& errors, Console& console, Keyboard& keyboard, Speaker& speaker);

}  // namespace quern
