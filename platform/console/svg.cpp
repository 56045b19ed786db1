#include "platform/console/svg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/core/cp866.h"

namespace quern {
namespace {

constexpr int kCellW = 10;
constexpr int kCellH = 20;
constexpr int kFontSize = 16;
constexpr int kBaseline = 15;  // from the cell's top

// The text screen's 16 colours, attribute order.
constexpr std::array<const char*, 16> kPalette = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                                  "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                                  "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

const char* foreground(uint8_t attr) { return kPalette[attr & 0x0F]; }
const char* background(uint8_t attr) { return kPalette[attr >> 4]; }

// The four arms of a frame character: 0 none, 1 single, 2 double.
struct Arms {
  int up, right, down, left;
};

std::optional<Arms> frameArms(char32_t g) {
  static const std::map<char32_t, Arms> kArms = {
      {0x2500, {0, 1, 0, 1}}, {0x2502, {1, 0, 1, 0}}, {0x250C, {0, 1, 1, 0}}, {0x2510, {0, 0, 1, 1}},
      {0x2514, {1, 1, 0, 0}}, {0x2518, {1, 0, 0, 1}}, {0x251C, {1, 1, 1, 0}}, {0x2524, {1, 0, 1, 1}},
      {0x252C, {0, 1, 1, 1}}, {0x2534, {1, 1, 0, 1}}, {0x253C, {1, 1, 1, 1}}, {0x2550, {0, 2, 0, 2}},
      {0x2551, {2, 0, 2, 0}}, {0x2552, {0, 2, 1, 0}}, {0x2553, {0, 1, 2, 0}}, {0x2554, {0, 2, 2, 0}},
      {0x2555, {0, 0, 1, 2}}, {0x2556, {0, 0, 2, 1}}, {0x2557, {0, 0, 2, 2}}, {0x2558, {1, 2, 0, 0}},
      {0x2559, {2, 1, 0, 0}}, {0x255A, {2, 2, 0, 0}}, {0x255B, {1, 0, 0, 2}}, {0x255C, {2, 0, 0, 1}},
      {0x255D, {2, 0, 0, 2}}, {0x255E, {1, 2, 1, 0}}, {0x255F, {2, 1, 2, 0}}, {0x2560, {2, 2, 2, 0}},
      {0x2561, {1, 0, 1, 2}}, {0x2562, {2, 0, 2, 1}}, {0x2563, {2, 0, 2, 2}}, {0x2564, {0, 2, 1, 2}},
      {0x2565, {0, 1, 2, 1}}, {0x2566, {0, 2, 2, 2}}, {0x2567, {1, 2, 0, 2}}, {0x2568, {2, 1, 0, 1}},
      {0x2569, {2, 2, 0, 2}}, {0x256A, {1, 2, 1, 2}}, {0x256B, {2, 1, 2, 1}}, {0x256C, {2, 2, 2, 2}},
  };
  auto it = kArms.find(g);
  if (it == kArms.end()) return std::nullopt;
  return it->second;
}

// Line geometry inside a cell: a single line 2 units wide through the centre, a
// double line as two lines 1.5 wide, 3 units either side of it.
constexpr double kSingle = 2.0;
constexpr double kDouble = 1.5;
constexpr double kGap = 3.0;

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A rectangle as a path piece, corners in any order.
std::string rect(double x0, double y0, double x1, double y1) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return "M" + number(x0) + " " + number(y0) + "h" + number(x1 - x0) + "v" + number(y1 - y0) + "h" + number(x0 - x1) +
         "z";
}

// One arm of a frame character, drawn from the cell's edge toward its centre.
// `along` is the arm's length axis (0..size, centre c), `across` the other axis
// (centre m); `toward` is -1 for the arm on the low side (left, up), +1 for the
// high side. The perpendicular arms decide where each line stops: `lowSide`
// and `highSide` are their weights, `opposite` the arm across the centre.
struct ArmGeometry {
  double size, c, m;
  int toward;
  int weight, opposite, lowSide, highSide;
};

std::string armPath(const ArmGeometry& a, bool horizontal) {
  // A line from the edge to `innerEnd`, reaching over the half width `join`
  // of the line it meets there, so the two touch without a gap or a stub.
  auto piece = [&](double acrossCentre, double thickness, double innerEnd, double join) {
    double edge = a.toward < 0 ? 0 : a.size;
    double end = innerEnd - a.toward * join;
    double lo = acrossCentre - thickness / 2, hi = acrossCentre + thickness / 2;
    return horizontal ? rect(edge, lo, end, hi) : rect(lo, edge, hi, end);
  };
  // The near and far lines of a double perpendicular, seen from this arm.
  double nearLine = a.c + a.toward * kGap, farLine = a.c - a.toward * kGap;
  if (a.weight == 1) {
    bool doubleCrossing = a.lowSide == 2 || a.highSide == 2;
    if (!doubleCrossing) return piece(a.m, kSingle, a.c, kSingle / 2);
    // Meets a double line pair running on through: stops at the near one;
    // forms a corner or crosses: reaches the far one.
    bool through = a.lowSide == 2 && a.highSide == 2 && a.opposite == 0;
    return piece(a.m, kSingle, through ? nearLine : farLine, kDouble / 2);
  }
  std::string out;
  for (int side : {-1, +1}) {
    int own = side < 0 ? a.lowSide : a.highSide;
    int other = side < 0 ? a.highSide : a.lowSide;
    double across = a.m + side * kGap;
    if (own == 2)
      out += piece(across, kDouble, nearLine, kDouble / 2);  // inside corner
    else if (own == 1)
      out += piece(across, kDouble, a.c, kSingle / 2);  // meets a single line
    else if (other == 2)
      out += piece(across, kDouble, farLine, kDouble / 2);  // outside corner
    else
      out += piece(across, kDouble, a.c, kSingle / 2);  // runs on, or meets a single line across
  }
  return out;
}

std::string framePath(const Arms& arms) {
  const double cx = kCellW / 2.0, cy = kCellH / 2.0;
  std::string d;
  // Horizontal arms: across is y, the perpendiculars are up (low) and down (high).
  if (arms.left) d += armPath({kCellW, cx, cy, -1, arms.left, arms.right, arms.up, arms.down}, true);
  if (arms.right) d += armPath({kCellW, cx, cy, +1, arms.right, arms.left, arms.up, arms.down}, true);
  // Vertical arms: across is x, the perpendiculars are left (low) and right (high).
  if (arms.up) d += armPath({kCellH, cy, cx, -1, arms.up, arms.down, arms.left, arms.right}, false);
  if (arms.down) d += armPath({kCellH, cy, cx, +1, arms.down, arms.up, arms.left, arms.right}, false);
  return d;
}

// The path of a glyph drawn as a shape, with its opacity for the shades; none
// for a glyph drawn as text.
struct Shape {
  std::string d;
  double opacity = 1.0;
};

std::optional<Shape> glyphShape(char32_t g) {
  const double w = kCellW, h = kCellH;
  switch (g) {
    case 0x2580: return Shape{rect(0, 0, w, h / 2)};    // upper half
    case 0x2584: return Shape{rect(0, h / 2, w, h)};    // lower half
    case 0x2588: return Shape{rect(0, 0, w, h)};        // full block
    case 0x258C: return Shape{rect(0, 0, w / 2, h)};    // left half
    case 0x2590: return Shape{rect(w / 2, 0, w, h)};    // right half
    case 0x2591: return Shape{rect(0, 0, w, h), 0.25};  // light shade
    case 0x2592: return Shape{rect(0, 0, w, h), 0.5};   // medium shade
    case 0x2593: return Shape{rect(0, 0, w, h), 0.75};  // dark shade
    default: break;
  }
  if (auto arms = frameArms(g)) return Shape{framePath(*arms)};
  return std::nullopt;
}

bool blank(char32_t g) { return g == 0x20 || g == 0xA0; }

std::string escaped(char32_t g) {
  switch (g) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return encodeUtf8(g);
  }
}

std::string glyphId(char32_t g) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "u%04X", static_cast<unsigned>(g));
  return buf;
}

std::string at(int x, int y) { return "x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\""; }

}  // namespace

std::string screenSvg(const Console& console) {
  const CellBuffer& cells = console.cells();
  const int width = CellBuffer::kCols * kCellW, height = CellBuffer::kRows * kCellH;
  auto glyphAt = [&](int r, int c) { return cp866Glyph(static_cast<unsigned char>(cells.ch(r, c))); };

  std::string backgrounds, texts, shapes;
  std::map<char32_t, Shape> used;
  for (int r = 0; r < CellBuffer::kRows; ++r) {
    const int y = r * kCellH;
    // Backgrounds: one rectangle per run of a colour.
    for (int c = 0; c < CellBuffer::kCols;) {
      int end = c;
      while (end < CellBuffer::kCols && background(cells.attr(r, end)) == background(cells.attr(r, c))) ++end;
      backgrounds += "<rect " + at(c * kCellW, y) + " width=\"" + std::to_string((end - c) * kCellW) + "\" height=\"" +
                     std::to_string(kCellH) + "\" fill=\"" + background(cells.attr(r, c)) + "\"/>\n";
      c = end;
    }
    // Text: runs of one colour; blanks inside a run keep their place, blanks
    // at its ends are left out, shapes end it.
    for (int c = 0; c < CellBuffer::kCols;) {
      char32_t g = glyphAt(r, c);
      if (blank(g) || glyphShape(g)) {
        ++c;
        continue;
      }
      const char* colour = foreground(cells.attr(r, c));
      int end = c, last = c;
      for (; end < CellBuffer::kCols; ++end) {
        char32_t e = glyphAt(r, end);
        if (blank(e)) continue;
        if (glyphShape(e) || foreground(cells.attr(r, end)) != colour) break;
        last = end;
      }
      std::string xs, glyphs;
      for (int k = c; k <= last; ++k) {
        xs += (k == c ? "" : " ") + std::to_string(k * kCellW);
        glyphs += blank(glyphAt(r, k)) ? std::string(" ") : escaped(glyphAt(r, k));
      }
      texts += "<text x=\"" + xs + "\" y=\"" + std::to_string(y + kBaseline) + "\" fill=\"" + colour + "\">" + glyphs +
               "</text>\n";
      c = last + 1;
    }
    // Shapes: one placed copy per cell.
    for (int c = 0; c < CellBuffer::kCols; ++c) {
      char32_t g = glyphAt(r, c);
      auto shape = glyphShape(g);
      if (!shape) continue;
      used.emplace(g, *shape);
      shapes += "<use xlink:href=\"#" + glyphId(g) + "\" " + at(c * kCellW, y) + " fill=\"" +
                foreground(cells.attr(r, c)) + "\"/>\n";
    }
  }

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\">\n";
  svg += "<defs>\n";
  for (const auto& [g, shape] : used) {
    svg += "<path id=\"" + glyphId(g) + "\" d=\"" + shape.d + "\"";
    if (shape.opacity < 1.0) svg += " fill-opacity=\"" + number(shape.opacity) + "\"";
    svg += "/>\n";
  }
  svg += "</defs>\n";
  svg += "<g shape-rendering=\"crispEdges\">\n" + backgrounds + "</g>\n";
  svg += "<g font-family=\"DejaVu Sans Mono, Liberation Mono, Consolas, monospace\" font-size=\"" +
         std::to_string(kFontSize) + "\" xml:space=\"preserve\">\n" + texts + "</g>\n";
  svg += "<g>\n" + shapes + "</g>\n";
  if (console.cursorVisible() && console.row() >= 0 && console.row() < CellBuffer::kRows && console.col() >= 0 &&
      console.col() < CellBuffer::kCols) {
    svg += "<rect class=\"cursor\" " + at(console.col() * kCellW, console.row() * kCellH + kCellH - 3) + " width=\"" +
           std::to_string(kCellW) + "\" height=\"2\" fill=\"" + foreground(cells.attr(console.row(), console.col())) +
           "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

ScreenPicture::ScreenPicture(const std::string& path, const Console& console) : console_(console) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

ScreenPicture::~ScreenPicture() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScreenPicture::take() {
  if (taken_) return ok_;
  taken_ = true;
  const std::string svg = screenSvg(console_);
  for (size_t at = 0; ok_ && at < svg.size();) {
    const ssize_t n = ::write(fd_, svg.data() + at, svg.size() - at);
    if (n > 0)
      at += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      ok_ = false;
  }
  return ok_;
}

}  // namespace quern
