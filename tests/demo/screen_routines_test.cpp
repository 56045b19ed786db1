// The screen toolkit's routines called through quern-demo, headless: the value,
// the 25 rows and their attributes, the tones and the cursor.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "run.h"

namespace quern::test {
namespace {

// Takes a string, not a char, because a box-drawing character is several bytes in UTF-8.
std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Attribute rows from runs of (attribute, count), 80 cells in all.
std::string attrs(std::initializer_list<std::pair<const char*, int>> runs) {
  std::string out;
  // Two hex digits stand for a cell, background first, so a full row is 160 characters.
  for (const auto& [a, n] : runs) out += rep(a, n);
  return out;
}

// The output of one demo run taken apart: the value, the rows of text and attributes, the tones in
// order, and the cursor as "row column on" or "off".
struct Sections {
  std::string value;
  std::vector<std::string> screen, attrs, tones;
  std::string cursor;
};

// The first line is the value; after it, a line starting with "--- " names the section that the
// following lines belong to.
Sections parse(const std::string& out) {
  Sections s;
  std::istringstream in(out);
  std::string line, section;
  std::getline(in, s.value);
  while (std::getline(in, line)) {
    // Checked before the general marker, whose prefix it shares, because the cursor's data stands
    // on the marker line itself.
    if (line.starts_with("--- cursor "))
      s.cursor = line.substr(11);
    else if (line.starts_with("--- "))
      section = line.substr(4);
    else if (section == "screen")
      s.screen.push_back(line);
    else if (section == "attrs")
      s.attrs.push_back(line);
    else if (section == "tones")
      s.tones.push_back(line);
  }
  return s;
}

// One call and what it must leave behind. `tones` is compared in every case, so an empty list
// demands silence, while an empty `cursor` means the cursor is not checked.
struct Case {
  const char* name;
  std::string keys;
  std::string expr;
  std::string value;
  std::map<int, std::string> rows;   // the rows not listed are blank...
  std::map<int, std::string> attrs;  // ...in light grey on black
  bool othersBlank = true;
  std::vector<std::string> tones;
  std::string cursor;
};

// Sets the name, the input, the value and the tones; a case that draws adds its rows, attributes
// and cursor afterwards.
Case make(const char* name, std::string keys, std::string expr, std::string value,
          std::vector<std::string> tones = {}) {
  Case c;
  c.name = name;
  c.keys = std::move(keys);
  c.expr = std::move(expr);
  c.value = std::move(value);
  c.tones = std::move(tones);
  return c;
}

const std::string kBlank(80, ' ');
const std::string kGrey = rep("07", 80);
// The ruler is 41 cells wide, which the DRAWSCALE case relies on.
const std::string kRuler = "╞═══╧═══╪═══╧═══╪═══╧═══╪═══╧═══╪═══╧═══╡";

std::vector<Case> cases() {
  std::vector<Case> c;
  {
    // Columns 10 to 40 are the 31 cells inside; the frame stands around them at 9 and 41, and the
    // colour reaches one cell further, from 8 to 42.
    Case w = make("WINDOW with a title", "", "SETCOLOR(\"W+/B,N/W\"); WINDOW(5, 10, 12, 40, \" Окно \")", "NIL");
    w.rows[5] = rep(" ", 9) + "┌" + rep("─", 13) + "Окно" + rep("─", 14) + "╖" + rep(" ", 38);
    for (int r = 6; r <= 11; ++r) w.rows[r] = rep(" ", 9) + "│" + rep(" ", 31) + "║" + rep(" ", 38);
    w.rows[12] = rep(" ", 9) + "╘" + rep("═", 31) + "╝" + rep(" ", 38);
    w.attrs[5] = attrs({{"07", 8}, {"1F", 15}, {"70", 4}, {"1F", 16}, {"07", 37}});
    for (int r = 6; r <= 12; ++r) w.attrs[r] = attrs({{"07", 8}, {"1F", 35}, {"07", 37}});
    // The title fills columns 23 to 26, and the cursor stays just after it.
    w.cursor = "5 27 on";
    c.push_back(w);
  }
  {
    Case p =
        make("SHADOW, PAINT off the edge and CFILL", "",
             "SETCOLOR(\"W+/B\"); SAYAT(3, 0, \"abcdefghij\"); SHADOW(2, 0, 2, 5); PAINT(-1, 70, 1, 90, \"GR+/R\"); "
             "CFILL(\"\x05\x0B\x01\x1EN\")",
             "NIL");
    p.rows[3] = "abcdefghij" + rep(" ", 70);
    // The area asked for runs from row -1 to 1 and column 70 to 90; what fits the screen is rows 0
    // and 1, columns 70 to 79.
    p.attrs[0] = p.attrs[1] = attrs({{"07", 70}, {"4E", 10}});
    // The shadow changes the attributes of columns 2 to 7 and leaves the letters in place.
    p.attrs[3] = attrs({{"1F", 2}, {"07", 6}, {"1F", 2}, {"07", 70}});
    p.attrs[4] = attrs({{"07", 10}, {"4E", 30}, {"07", 40}});
    p.cursor = "3 10 on";
    c.push_back(p);
  }
  // A colour number is background * 16 + foreground: "w+/b" is 1 * 16 + 15 = 31. "X/B" gives 23,
  // so the unknown letter counts as 7. DECRYPT applied twice returns the text it was given.
  c.push_back(make(
      "COLORNUM and DECRYPT", "",
      "{COLORNUM(\"w+/b\"), COLORNUM(\"W/B+\"), COLORNUM(\"GR+/R\"), COLORNUM(\"X/B\"), DECRYPT(DECRYPT(\"Окно\"))}",
      "{31, 151, 78, 23, \"Окно\"}"));
  // No rows are listed, so the whole screen must be blank again after the answer; the returned
  // SETCOLOR() shows that the colours came back too.
  c.push_back(make("WARNING with answers restores the screen and colours", "Left,Enter",
                   "SETCOLOR(\"W+/R,N/W\"); N := WARNING(\"Attention;Saving\", {\"Yes\", \"No\"}); {N, SETCOLOR()}",
                   "{2, \"W+/R,N/W,N,N,N/W\"}"));
  c.push_back(make("WARNING answered with Esc", "Esc", "WARNING(\"Attention;Saving\", {\"Yes\", \"No\"})", "0"));
  {
    // With no answers to choose from, the call returns without a key, and the box must still be on
    // the screen.
    Case w = make("WARNING without answers stays", "", "WARNING(\"Готово\")", "0");
    w.rows[12] = rep(" ", 34) + "┌" + rep("─", 9) + "╖" + rep(" ", 35);
    w.rows[13] = rep(" ", 34) + "│  Готово ║" + rep(" ", 35);
    w.rows[14] = rep(" ", 34) + "╘" + rep("═", 9) + "╝" + rep(" ", 35);
    c.push_back(w);
  }
  {
    // The nine letters take columns 34 to 42, and the whole of row 24 is coloured.
    Case m = make("MSGLINE", "", "MSGLINE(\"Сохранено\")", "NIL");
    m.rows[24] = rep(" ", 34) + "Сохранено" + rep(" ", 37);
    m.attrs[24] = rep("1F", 80);
    m.cursor = "24 43 on";
    c.push_back(m);
  }
  c.push_back(
      make("NOTFOUND sounds, waits and restores", "x", "NOTFOUND(\"A.TXT\", \"E\")", "NIL", {"200 1", "500 1"}));
  {
    // Columns 5 to 12 hold 8 cells: "один два" fits exactly, but "три четыре" needs 10 and is
    // split over two rows. Row 5 gets no text yet is coloured with the rest of the area.
    Case m = make("MEMOSAY", "", "SETCOLOR(\"GR+/B\"); MEMOSAY(\"один два три\" + \" четыре\", 2, 5, 5, 12)", "NIL");
    m.rows[2] = "     один два" + rep(" ", 67);
    m.rows[3] = "     три" + rep(" ", 72);
    m.rows[4] = "     четыре" + rep(" ", 69);
    for (int r = 2; r <= 5; ++r) m.attrs[r] = attrs({{"07", 5}, {"1E", 8}, {"07", 67}});
    m.cursor = "5 5 on";
    c.push_back(m);
  }
  c.push_back(make("ALARM and BEEP", "", "ALARM(\"wait\"); ALARM(\"badenter\"); BEEP()", "NIL",
                   {"500 1", "100 1", "500 1", "100 1", "300 1", "499 1", "300 1", "499 1"}));
  {
    // One step of three is 33.3%, and a third of the 41-cell ruler is 13.7, drawn as a bar of 14.
    // The ruler and the 6 cells of " 33.3%" fill the 47 inside the frame.
    Case s = make("DRAWSCALE and SCALE", "", "DRAWSCALE(5, 10, \"Копия\"); SCALE(3, 1)", "NIL");
    s.rows[5] = rep(" ", 9) + "┌" + rep("─", 21) + "Копия" + rep("─", 21) + "╖" + rep(" ", 22);
    s.rows[6] = rep(" ", 9) + "│" + rep("▄", 14) + rep(" ", 33) + "║" + rep(" ", 22);
    s.rows[7] = rep(" ", 9) + "│" + kRuler + " 33.3%║" + rep(" ", 22);
    s.rows[8] = rep(" ", 9) + "╘" + rep("═", 47) + "╝" + rep(" ", 22);
    s.attrs[5] = attrs({{"07", 31}, {"70", 5}, {"07", 44}});
    s.cursor = "7 56 on";
    c.push_back(s);
  }
  {
    Case t =
        make("TITUL", "Enter",
             "TITUL({\"Строка 1\", \"2\", \"3\", \"4\", \"5\", \"Учёт\"}, \"АРМ\", \"1.0\", \"01.02.99\", \"Автор\", "
             "\"Город\", \"Дилер:\", \"Фирма\")",
             "NIL");
    // A pattern covers the background, so the rows not listed are not blank; rows 0, 9 and 20 are
    // compared as samples.
    t.othersBlank = false;
    const std::string second = rep("▓▒░░▒▓", 14), fourth = rep("░▒▓▓▒░", 14);
    t.rows[0] = kBlank;
    // Multiplying by 3 turns cells into bytes, since the shade characters take three bytes in
    // UTF-8. The right-hand piece starts at cell 63, its own column, because the window covers the
    // pattern without shifting it.
    t.attrs[0] = rep("03", 80);
    t.rows[9] = second.substr(0, 18 * 3) + " │" + rep(" ", 7) + "Учёт" + rep(" ", 30) + "║ " +
                std::string(second.data() + 63 * 3, 16 * 3) + " ";
    t.attrs[9] = attrs({{"4F", 18}, {"1E", 9}, {"1A", 30}, {"1E", 6}, {"07", 2}, {"4F", 14}, {"03", 1}});
    t.rows[20] =
        fourth.substr(0, 8 * 3) + " │   Дилер: Фирма" + rep(" ", 47) + "║ " + fourth.substr(74 * 3, 5 * 3) + " ";
    t.cursor = "20 25 off";
    c.push_back(t);
  }
  {
    Case s = make("SUBTITLE", "", "SUBTITLE(\"АРМ\", \"Авторы\")", "NIL");
    s.othersBlank = false;
    s.rows[0] = rep("░", 80);
    s.attrs[0] = rep("17", 80);
    s.rows[2] = rep("░", 4) + " │" + rep(" ", 32) + "АРМ" + rep(" ", 32) + "║ " + rep("░", 5);
    // The two "07" cells to the right of the window are its shadow: the pattern's characters stay
    // there and lose their colour.
    s.attrs[2] = attrs({{"17", 4}, {"1F", 3}, {"1B", 66}, {"1F", 2}, {"07", 2}, {"17", 3}});
    s.cursor = "22 73 off";
    c.push_back(s);
  }
  return c;
}

TEST(ScreenRoutines, CalledThroughTheDemoTheyLeaveTheExpectedScreen) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--headless", "--screen", "--attrs", "--tones"};
    if (!c.keys.empty()) args.insert(args.end(), {"--keys", c.keys});
    args.push_back(c.expr);
    Outcome r = demo(args);
    ASSERT_EQ(r.code, 0) << r.err;
    Sections s = parse(r.out);
    EXPECT_EQ(s.value, c.value);
    // These two must stop the test, because the loop below indexes both lists by row.
    ASSERT_EQ(s.screen.size(), 25u);
    ASSERT_EQ(s.attrs.size(), 25u);
    for (int row = 0; row < 25; ++row) {
      auto text = c.rows.find(row);
      auto attr = c.attrs.find(row);
      const size_t i = static_cast<size_t>(row);
      // A listed row is compared in any case, an unlisted one against blanks unless the case turns
      // that off. Text and attributes are looked up separately, so a case may list one without the
      // other.
      if (text != c.rows.end() || c.othersBlank) {
        EXPECT_EQ(s.screen[i], text != c.rows.end() ? text->second : kBlank) << "row " << row;
      }
      if (attr != c.attrs.end() || c.othersBlank) {
        EXPECT_EQ(s.attrs[i], attr != c.attrs.end() ? attr->second : kGrey) << "attributes of row " << row;
      }
    }
    EXPECT_EQ(s.tones, c.tones);
    if (!c.cursor.empty()) {
      EXPECT_EQ(s.cursor, c.cursor);
    }
  }
}

}  // namespace
}  // namespace quern::test
