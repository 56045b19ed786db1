#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/console/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/console/alert.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/console/terminal/keydecoder.h"

namespace quern {
namespace {

volatile std::sig_atomic_t gResized = 0;
void onWinch(int) { gResized = 1; }

// A signal that ends the program gives the terminal back first.
void onFatal(int sig) {
  endwin();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to curses.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The glyphs need a UTF-8 character type; keep the user's when it is one.
void chooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* set = nl_langinfo(CODESET);
  if (set && std::strcmp(set, "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

}  // namespace

bool terminalAvailable() {
  if (::isatty(STDIN_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "dumb") == 0) return false;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

struct Terminal::Impl final : ConsoleBackend, KeySource, SpeakerBackend {
  FILE* in = nullptr;
  FILE* out = nullptr;
  SCREEN* screen = nullptr;
  bool running = false;

  enum class Colors { None, Eight, Sixteen } colors = Colors::None;
  bool pairMade[257] = {};

  CellBuffer shown;
  bool shownValid = false;
  int cursorShown = -1;
  const Console* lastConsole = nullptr;

  KeyDecoder decoder;
  std::deque<KeyPress> ready;
  int64_t ticksEpoch = nowMs();

  bool installed = false;
  ConsoleBackend* oldBackend = nullptr;
  KeySource* oldSource = nullptr;
  SpeakerBackend* oldSpeaker = nullptr;
  struct sigaction oldWinch {};
  struct sigaction oldFatal[std::size(kFatalSignals)] {};

  bool start() {
    std::fflush(nullptr);  // lines printed so far reach the terminal before the screen takes it
    in = std::fopen("/dev/tty", "re");
    out = std::fopen("/dev/tty", "we");
    if (!in || !out) return false;
    chooseUtf8Locale();

    struct sigaction sa {};
    sa.sa_handler = onWinch;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &oldWinch);  // ours, so that poll() wakes on a resize
    screen = newterm(nullptr, out, in);
    if (!screen) {
      sigaction(SIGWINCH, &oldWinch, nullptr);
      return false;
    }
    running = true;
    set_term(screen);
    cbreak();  // Ctrl-C still interrupts; the handlers below restore the terminal
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the bytes go to our own decoder
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    if (has_colors() && start_color() == OK) {
      if (COLORS >= 16 && COLOR_PAIRS >= 257) {
        colors = Colors::Sixteen;
      } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        colors = Colors::Eight;
        assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0 is black on black
      }
    }
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      struct sigaction fatal {};
      fatal.sa_handler = onFatal;
      sigemptyset(&fatal.sa_mask);
      sigaction(kFatalSignals[i], &fatal, &oldFatal[i]);
    }
    gResized = 0;
    erase();
    refresh();
    return true;
  }

  void stop() {
    if (installed) {
      console().setBackend(oldBackend);
      keyboard().setSource(oldSource);
      quern::speaker().setBackend(oldSpeaker);
      installed = false;
    }
    if (running) {
      endwin();
      delscreen(screen);
      screen = nullptr;
      running = false;
      for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &oldFatal[i], nullptr);
      sigaction(SIGWINCH, &oldWinch, nullptr);
    }
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    in = out = nullptr;
  }

  // ---- screen

  void cellLook(uint8_t attr, attr_t* a, short* pair) {
    const int fg = attr & 15, bg = attr >> 4;
    *a = A_NORMAL;
    *pair = 0;
    switch (colors) {
      case Colors::Sixteen: {
        int p = 1 + bg * 16 + fg;
        if (!pairMade[p]) {
          init_pair(static_cast<short>(p), static_cast<short>(kCursesColor[fg & 7] + (fg & 8)),
                    static_cast<short>(kCursesColor[bg & 7] + (bg & 8)));
          pairMade[p] = true;
        }
        *pair = static_cast<short>(p);
        break;
      }
      case Colors::Eight: {
        // Eight colours: a bright foreground is bold, a bright background is lost.
        int p = (bg & 7) * 8 + (fg & 7);
        if (p != 0 && !pairMade[p]) {
          init_pair(static_cast<short>(p), kCursesColor[fg & 7], kCursesColor[bg & 7]);
          pairMade[p] = true;
        }
        *pair = static_cast<short>(p);
        if (fg & 8) *a |= A_BOLD;
        break;
      }
      case Colors::None:
        if (bg & 7) *a |= A_REVERSE;
        if (fg & 8) *a |= A_BOLD;
        break;
    }
  }

  void drawCell(int r, int c, uint8_t ch, uint8_t attr) {
    wchar_t glyph[2] = {static_cast<wchar_t>(cp866Glyph(ch)), 0};
    attr_t a;
    short pair;
    cellLook(attr, &a, &pair);
    cchar_t cc;
    setcchar(&cc, glyph, a, pair, nullptr);
    mvwadd_wch(stdscr, r, c, &cc);  // the bottom-right cell reports ERR but is drawn
  }

  void handleResize() {
    if (!gResized || !running) return;
    gResized = 0;
    struct winsize ws {};
    if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    erase();
    shownValid = false;
    if (lastConsole) present(*lastConsole);
  }

  void present(const Console& con) override {
    if (!running) return;
    lastConsole = &con;
    if (gResized) {
      handleResize();
      return;
    }
    const CellBuffer& cells = con.cells();
    const int rows = std::min(LINES, CellBuffer::kRows);
    const int cols = std::min(COLS, CellBuffer::kCols);
    const uint8_t* now = cells.memory();
    const uint8_t* was = shown.memory();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        size_t at = static_cast<size_t>(r * CellBuffer::kRowBytes + c * 2);
        if (shownValid && now[at] == was[at] && now[at + 1] == was[at + 1]) continue;
        drawCell(r, c, now[at], now[at + 1]);
      }
    shown = cells;
    shownValid = true;
    const int row = con.row(), col = std::min(con.col(), Console::kMaxCol);
    const bool visible = con.cursorVisible() && row < LINES && col < COLS;
    if (visible) wmove(stdscr, row, col);
    if (static_cast<int>(visible) != cursorShown) {
      curs_set(visible ? 1 : 0);
      cursorShown = visible;
    }
    wrefresh(stdscr);
  }

  // ---- keys

  // Reads what the terminal has, waiting up to timeoutMs (-1: no limit).
  void readInput(int timeoutMs) {
    if (!running) return;
    pollfd p{fileno(in), POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[256];
      ssize_t n = ::read(fileno(in), buf, sizeof buf);
      if (n > 0) {
        decoder.feed(std::string_view(buf, static_cast<size_t>(n)), nowMs());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone: nobody can answer any more.
        stop();
        throw ProgramExit{1};
      }
    }
    handleResize();
  }

  void collect() {
    while (auto k = decoder.next(nowMs())) ready.push_back(*k);
  }

  KeyPress wait() override {
    for (;;) {
      collect();
      if (!ready.empty()) {
        KeyPress k = ready.front();
        ready.pop_front();
        return k;
      }
      if (!running) return keyPressOf(key::kEsc);
      int timeout = 500;  // wakes now and then even if a signal is missed
      if (auto d = decoder.deadline()) timeout = static_cast<int>(std::clamp<int64_t>(*d - nowMs() + 1, 0, 500));
      readInput(timeout);
    }
  }

  std::optional<KeyPress> look() override {
    readInput(0);
    collect();
    if (ready.empty()) return std::nullopt;
    KeyPress k = ready.front();
    ready.pop_front();
    return k;
  }

  bool pending() override {
    readInput(0);
    collect();
    return !ready.empty();
  }

  void drop() override {
    for (int i = 0; i < 64 && running; ++i) {
      pollfd p{fileno(in), POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      readInput(0);
    }
    decoder.clear();
    ready.clear();
  }

  // ---- speaker

  void play(const Tone& t) override {
    // A tone starts at the next tick of the 18.2 Hz clock and lasts whole ticks.
    const double tickMs = 1000.0 / kTicksPerSecond;
    const int64_t now = nowMs();
    const auto elapsedTicks = static_cast<int64_t>((now - ticksEpoch) / tickMs);
    const auto nextTick = ticksEpoch + static_cast<int64_t>((elapsedTicks + 1) * tickMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(nextTick - now));
    if (t.frequency >= kLowestAudible && t.ticks > 0 && running) beep();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(t.ticks * tickMs)));
  }
};

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {
  if (!impl_->start()) impl_->stop();
}

Terminal::~Terminal() { impl_->stop(); }

bool Terminal::ok() const { return impl_->running; }
ConsoleBackend& Terminal::backend() { return *impl_; }
KeySource& Terminal::keys() { return *impl_; }
SpeakerBackend& Terminal::speaker() { return *impl_; }

void Terminal::install() {
  if (!impl_->running || impl_->installed) return;
  impl_->oldBackend = console().backend();
  impl_->oldSource = keyboard().source();
  impl_->oldSpeaker = quern::speaker().backend();
  console().setBackend(impl_.get());
  keyboard().setSource(impl_.get());
  quern::speaker().setBackend(impl_.get());
  impl_->installed = true;
  impl_->shownValid = false;
  console().refresh();
}

void Terminal::end() { impl_->stop(); }

void installTerminalAlerts() {
  if (!terminalAvailable()) return;
  setErrorAsker([](const Error& e) {
    Terminal session;
    if (!session.ok()) return askOnTerminalLines(e);
    session.install();
    return alertError(e);  // the session ends here, and the plain lines come back
  });
}

}  // namespace quern
