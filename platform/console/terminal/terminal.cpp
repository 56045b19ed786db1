#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/console/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/console/alert.h"
#include "platform/console/terminal/keydecoder.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"

namespace quern {
namespace {

// Counts the resizes not yet handled; more than one may have passed through a
// size too small to be seen.
volatile std::sig_atomic_t gResized = 0;
void onWinch(int) { gResized = gResized + 1; }

// What a signal handler needs to give the terminal back. endwin() may not be
// called there (it is not async-signal-safe), so the session prepares the
// bytes that leave its screen mode and the terminal mode from before it, and
// the handler only writes the one and sets the other.
struct Rescue {
  int fd = -1;
  termios mode{};
  char reset[256] = {};
  size_t resetLength = 0;
};
Rescue gRescue;
volatile std::sig_atomic_t gRescueArmed = 0;

// What else a fatal signal must undo, set by the program (async-signal-safe).
std::atomic<void (*)()> gSignalCleanup{nullptr};

// Installed with SA_RESETHAND: the signal raised again takes its default
// action (ending the program, with a core dump where it makes one) once the
// handler returns; a fault met again after the return does the same.
void onFatal(int sig) {
  if (void (*cleanup)() = gSignalCleanup.load()) cleanup();
  if (gRescueArmed) {
    ssize_t written = ::write(gRescue.fd, gRescue.reset, gRescue.resetLength);
    (void)written;  // nothing better can be done inside a signal handler
    ::tcsetattr(gRescue.fd, TCSANOW, &gRescue.mode);
  }
  ::raise(sig);
}

// Appends a terminfo string capability to the rescue bytes.
void addRescueBytes(const char* capability) {
  const char* bytes = tigetstr(const_cast<char*>(capability));
  if (!bytes || bytes == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(bytes);
  if (gRescue.resetLength + n > sizeof gRescue.reset) return;
  std::memcpy(gRescue.reset + gRescue.resetLength, bytes, n);
  gRescue.resetLength += n;
}

// The signals that end the program: those a person or the system sends, and
// those of a crash, which must not leave the terminal in our modes either.
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// A stack of its own for the handler: a crash by stack overflow has none left.
void useSignalStack() {
  static char stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = stack;
  ss.ss_size = sizeof stack;
  sigaltstack(&ss, nullptr);
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to curses.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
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

void setSignalCleanup(void (*cleanup)()) { gSignalCleanup.store(cleanup); }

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

  enum class Colours { None, Eight, Sixteen } colours = Colours::None;
  bool pairMade[257] = {};
  uint8_t monoStandard = 0x07, monoEnhanced = 0x70;  // the colour setting's pairs, for a terminal without colours

  // Where the 80x25 screen stands on a larger terminal: centred, the rest blank.
  int screenTop = 0, screenLeft = 0;

  CellBuffer shown;
  bool shownValid = false;
  int cursorShown = -1;
  const Console* lastConsole = nullptr;
  Console* shownConsole = nullptr;  // the console, keyboard and speaker the session was installed for
  Keyboard* installedKeyboard = nullptr;
  Speaker* installedSpeaker = nullptr;

  KeyDecoder decoder;
  std::deque<KeyPress> ready;
  int64_t ticksEpoch = nowMs();

  bool installed = false;
  ConsoleBackend* oldBackend = nullptr;
  KeySource* oldSource = nullptr;
  SpeakerBackend* oldSpeaker = nullptr;
  struct sigaction oldWinch {};
  struct sigaction oldFatal[std::size(kFatalSignals)]{};

  bool start() {
    std::fflush(nullptr);  // lines printed so far reach the terminal before the screen takes it
    in = std::fopen("/dev/tty", "re");
    out = std::fopen("/dev/tty", "we");
    if (!in || !out) return false;
    chooseUtf8Locale();

    termios before{};
    const bool haveMode = ::tcgetattr(fileno(out), &before) == 0;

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
        colours = Colours::Sixteen;
      } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        colours = Colours::Eight;
        assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0 is black on black
      }
    }
    gRescue = Rescue{};
    gRescue.fd = fileno(out);
    gRescue.mode = before;
    addRescueBytes("sgr0");                               // plain attributes
    addRescueBytes("cnorm");                              // the cursor shown
    addRescueBytes("rmcup");                              // back from the alternate screen
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the bytes are in place before a handler may read them
    gRescueArmed = haveMode;
    useSignalStack();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      struct sigaction fatal {};
      fatal.sa_handler = onFatal;
      fatal.sa_flags = SA_RESETHAND | SA_ONSTACK;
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
      shownConsole->setBackend(oldBackend);
      installedKeyboard->setSource(oldSource);
      installedSpeaker->setBackend(oldSpeaker);
      installed = false;
      shownConsole = nullptr;
    }
    if (running) {
      endwin();
      delscreen(screen);
      screen = nullptr;
      running = false;
      for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &oldFatal[i], nullptr);
      gRescueArmed = 0;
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
    switch (colours) {
      case Colours::Sixteen: {
        int p = 1 + bg * 16 + fg;
        if (!pairMade[p]) {
          init_pair(static_cast<short>(p), static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                    static_cast<short>(kCursesColour[bg & 7] + (bg & 8)));
          pairMade[p] = true;
        }
        *pair = static_cast<short>(p);
        break;
      }
      case Colours::Eight: {
        // Eight colours: a bright foreground is bold, a bright background is lost.
        int p = (bg & 7) * 8 + (fg & 7);
        if (p != 0 && !pairMade[p]) {
          init_pair(static_cast<short>(p), kCursesColour[fg & 7], kCursesColour[bg & 7]);
          pairMade[p] = true;
        }
        *pair = static_cast<short>(p);
        if (fg & 8) *a |= A_BOLD;
        break;
      }
      case Colours::None: {
        // Without colours a cell is plain or reverse. The enhanced pair (light bar, field being
        // edited, highlights) is always drawn the other way from the standard pair, since both
        // may have a coloured background that would otherwise look the same.
        const auto reversed = [](uint8_t look) { return (look >> 4 & 7) != 0; };
        const bool enhanced = attr == monoEnhanced && monoEnhanced != monoStandard;
        if (enhanced ? !reversed(monoStandard) : reversed(attr)) *a |= A_REVERSE;
        if (fg & 8) *a |= A_BOLD;
        break;
      }
    }
  }

  void drawCell(int r, int c, uint8_t ch, uint8_t attr) {
    wchar_t glyph[2] = {static_cast<wchar_t>(cp866Glyph(ch)), 0};
    attr_t a;
    short pair;
    cellLook(attr, &a, &pair);
    cchar_t cc;
    setcchar(&cc, glyph, a, pair, nullptr);
    mvwadd_wch(stdscr, screenTop + r, screenLeft + c, &cc);  // the bottom-right cell reports ERR but is drawn
  }

  // The whole 80x25 screen can be seen.
  static bool fits() { return LINES >= CellBuffer::kRows && COLS >= CellBuffer::kCols; }

  void placeScreen() {
    const int t = (LINES - CellBuffer::kRows) / 2, l = (COLS - CellBuffer::kCols) / 2;
    if (t == screenTop && l == screenLeft) return;
    screenTop = t;
    screenLeft = l;
    erase();  // what stood around the old place
    shownValid = false;
  }

  void handleResize() {
    if (!gResized || !running) return;
    const bool passedSeveral = gResized > 1;
    gResized = 0;
    const bool fitted = fits();
    struct winsize ws {};
    if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    // Keys typed while the screen could not be seen must not choose anything.
    if (!fitted || !fits() || passedSeveral) discardInput();
    clearok(curscr, TRUE);
    erase();
    shownValid = false;
    if (lastConsole) present(*lastConsole);
  }

  // One centred line in place of the screen while the terminal is too small for it.
  void presentTooSmall() {
    erase();
    screenTop = screenLeft = 0;  // the line is placed on the terminal itself
    // The longest form that fits: both sizes stay whole in each.
    const std::string now = std::to_string(COLS) + "x" + std::to_string(LINES);
    std::string line;
    for (const char* form : {"Нужен экран 80x25, сейчас ", "Нужно 80x25, сейчас ", "80x25 > "}) {
      line = cp(form) + now;
      if (static_cast<int>(line.size()) <= COLS) break;
    }
    if (static_cast<int>(line.size()) > COLS) line.resize(static_cast<size_t>(COLS));
    const int col = (COLS - static_cast<int>(line.size())) / 2;
    for (size_t i = 0; i < line.size(); ++i)
      drawCell(LINES / 2, col + static_cast<int>(i), static_cast<uint8_t>(line[i]), 0x07);
    if (cursorShown != 0) {
      curs_set(0);
      cursorShown = 0;
    }
    shownValid = false;  // the whole screen is drawn once it fits again
    wrefresh(stdscr);
  }

  void present(const Console& con) override {
    if (!running) return;
    lastConsole = &con;
    if (gResized) {
      handleResize();
      return;
    }
    if (!fits()) {
      presentTooSmall();
      return;
    }
    placeScreen();
    if (colours == Colours::None &&
        (con.colours().standard() != monoStandard || con.colours().enhanced() != monoEnhanced)) {
      monoStandard = con.colours().standard();
      monoEnhanced = con.colours().enhanced();
      shownValid = false;  // which cells are reversed depends on the pairs
    }
    const CellBuffer& cells = con.cells();
    const uint8_t* now = cells.memory();
    const uint8_t* was = shown.memory();
    for (int r = 0; r < CellBuffer::kRows; ++r)
      for (int c = 0; c < CellBuffer::kCols; ++c) {
        size_t at = static_cast<size_t>(r * CellBuffer::kRowBytes + c * 2);
        if (shownValid && now[at] == was[at] && now[at + 1] == was[at + 1]) continue;
        drawCell(r, c, now[at], now[at + 1]);
      }
    shown = cells;
    shownValid = true;
    const int row = con.row(), col = std::min(con.col(), Console::kMaxCol);
    const bool visible = con.cursorVisible();
    if (visible) wmove(stdscr, screenTop + row, screenLeft + col);
    // curs_set: 0 hidden, 1 normal, 2 very visible (a block where the terminal has one).
    const int shape = !visible ? 0 : con.cursorShape() == Console::CursorShape::Block ? 2 : 1;
    if (shape != cursorShown) {
      curs_set(shape);
      cursorShown = shape;
    }
    wrefresh(stdscr);
  }

  // The person sees the screen before answering it or hearing a tone.
  void showScreen() {
    if (shownConsole) present(*shownConsole);
  }

  // ---- keys

  // Reads what the terminal has, waiting up to timeoutMs (-1: no limit).
  void readInput(int timeoutMs) {
    if (!running) return;
    handleResize();
    pollfd p{fileno(in), POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    handleResize();  // a resize that woke the poll drops what came with it
    if (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[256];
      ssize_t n = ::read(fileno(in), buf, sizeof buf);
      if (n > 0) {
        if (fits()) decoder.feed(std::string_view(buf, static_cast<size_t>(n)), nowMs());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone: nobody can answer any more.
        stop();
        throw ProgramExit{1};
      }
    }
  }

  // Throws away whatever was typed and not yet taken.
  void discardInput() {
    for (int i = 0; i < 64; ++i) {
      pollfd p{fileno(in), POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
      char buf[256];
      if (::read(fileno(in), buf, sizeof buf) <= 0) break;
    }
    decoder.clear();
    ready.clear();
  }

  void collect() {
    while (auto k = decoder.next(nowMs())) ready.push_back(*k);
    // A character the code page cannot hold is never stored as another one.
    if (decoder.takeRefused() > 0 && running) beep();
  }

  // The next decoded key, if one is ready.
  std::optional<KeyPress> takeReady() {
    collect();
    if (ready.empty()) return std::nullopt;
    KeyPress k = ready.front();
    ready.pop_front();
    return k;
  }

  // Reads the terminal until a key is ready, or until `until` has passed (no
  // limit when absent); wakes on the key itself.
  std::optional<KeyPress> awaitKey(std::optional<int64_t> until) {
    showScreen();
    for (;;) {
      if (auto k = takeReady()) return k;
      if (!running) return std::nullopt;
      int64_t timeout = 500;  // wakes now and then even if a signal is missed
      if (until) {
        const int64_t left = *until - nowMs();
        if (left <= 0) return std::nullopt;
        timeout = std::min(timeout, left);
      }
      if (auto d = decoder.deadline()) timeout = std::min(timeout, std::max<int64_t>(*d - nowMs() + 1, 0));
      readInput(static_cast<int>(timeout));
    }
  }

  // Nobody can answer a terminal that is gone: that reads as Esc.
  KeyPress wait() override { return awaitKey(std::nullopt).value_or(keyPressOf(key::kEsc)); }

  std::optional<KeyPress> waitFor(int ms) override { return awaitKey(nowMs() + std::max(ms, 0)); }

  std::optional<KeyPress> look() override {
    showScreen();
    readInput(0);
    return takeReady();
  }

  bool pending() override {
    readInput(0);
    collect();
    return !ready.empty();
  }

  void drop() override {
    if (running) discardInput();
    decoder.clear();
    ready.clear();
  }

  // ---- speaker

  void play(const Tone& t) override {
    showScreen();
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

void Terminal::install(Console& console, Keyboard& keyboard, Speaker& speaker) {
  if (!impl_->running || impl_->installed) return;
  impl_->oldBackend = console.backend();
  impl_->oldSource = keyboard.source();
  impl_->oldSpeaker = speaker.backend();
  console.setBackend(impl_.get());
  keyboard.setSource(impl_.get());
  speaker.setBackend(impl_.get());
  impl_->installed = true;
  impl_->shownValid = false;
  impl_->shownConsole = &console;
  impl_->installedKeyboard = &keyboard;
  impl_->installedSpeaker = &speaker;
  impl_->showScreen();
}

void Terminal::end() { impl_->stop(); }

void installTerminalAlerts(ErrorHandling& errors, Console& console, Keyboard& keyboard, Speaker& speaker) {
  if (!terminalAvailable()) return;
  errors.setAsker([&](const Error& e) {
    Terminal session;
    if (!session.ok()) return errors.askOnTerminalLines(e);
    session.install(console, keyboard, speaker);
    return alertError(e, console, keyboard);  // the session ends here, and the plain lines come back
  });
}

}  // namespace quern
