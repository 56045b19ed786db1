// Menu arrays and the browse menus: FORMMENUAR, SAYMENUWIN and READMENU with
// its key loop, its default key handler and key handlers of the caller's.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "menus/menu_state.h"
#include "menus/menus.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

struct FormCase {
  const char* name;
  Value item;
  std::string shown;  // UTF-8, at the width of eight
  bool selectable;
};

class FormMenuArray : public testing::TestWithParam<FormCase> {};

// Both columns belong to the menu, so 3 to 10 is a width of 10 - 3 + 1 = 8. The flag list needs a
// place for the item before the call.
TEST_P(FormMenuArray, FormatsEachItemToTheWidthAndFlagsIt) {
  const FormCase& c = GetParam();
  ValueList items{c.item}, flags(1);
  FORMMENUAR(3, 10, items, flags);
  ASSERT_TRUE(items[0].isText());
  EXPECT_EQ(toUtf8(items[0].text()), c.shown);
  EXPECT_EQ(flags[0].logical(), c.selectable);
}

// A leading backslash makes the item unselectable and is not shown. A minus or equals sign after
// it becomes a rule only if nothing but blanks follows; otherwise it is ordinary text. Unmarked
// items stay selectable, even blank or NIL ones.
INSTANTIATE_TEST_SUITE_P(
    Items, FormMenuArray,
    testing::Values(FormCase{"Nil", Value(), "        ", true}, FormCase{"Empty", Value(""), "        ", true},
                    FormCase{"BlanksAndTabs", Value(" \t \r\n"), "        ", true},
                    FormCase{"Plain", Value("Open"), "Open    ", true},
                    FormCase{"TooLongIsCut", Value("Open the file"), "Open the", true},
                    FormCase{"ExactlyTheWidth", Value("12345678"), "12345678", true},
                    FormCase{"BackslashMinusIsASingleRule", Value("\\-"), repeat("─", 8), false},
                    FormCase{"TrailingBlanksAfterTheMinusToo", Value("\\-   "), repeat("─", 8), false},
                    FormCase{"BackslashEqualsIsADoubleRule", Value("\\="), repeat("═", 8), false},
                    FormCase{"MinusWithTextIsText", Value("\\-x"), "-x      ", false},
                    FormCase{"EqualsWithTextIsText", Value("\\=abc"), "=abc    ", false},
                    FormCase{"BackslashWithTextDropsIt", Value("\\Closed"), "Closed  ", false},
                    FormCase{"BackslashAloneIsABlankLine", Value("\\"), "        ", false}),
    [](const testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

// Each item has to be read before its flag is written over it. "Open" becomes true, the rule
// false, and the NIL, which counts as a blank selectable line, true.
TEST(FormMenuArrayEdges, OneListAsItemsAndFlagsEndsWithTheFlags) {
  ValueList list{Value("Open"), Value("\\="), Value()};
  FORMMENUAR(0, 9, list, list);
  std::vector<bool> flags;
  for (const Value& v : list) flags.push_back(v.isLogical() && v.logical());
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(list[2].isLogical());
}

// The columns are first cut to the 80 of the screen, then the width is taken: 70 to 100 becomes 70
// to 79, ten cells.
TEST(FormMenuArrayEdges, ItemsAreAsWideAsTheMenuAreaOnTheScreen) {
  ValueList items{Value("a"), Value("\\-")}, flags(2);
  FORMMENUAR(-100000, 100000, items, flags);
  EXPECT_EQ(items[0].text().size(), 80u);
  EXPECT_EQ(toUtf8(items[1].text()), repeat("─", 80));
  FORMMENUAR(70, 100, items, flags);
  EXPECT_EQ(items[0].text().size(), 10u);
}

class FormMenuArrayErrors : public test::WithRuntime {};

TEST_F(FormMenuArrayErrors, AFlagListShorterThanTheMenuIsAnArrayError) {
  ValueList items{Value("a"), Value("b")}, flags(1);
  EXPECT_THROW(FORMMENUAR(0, 5, items, flags), ProgramExit);
  // The unchanged "a", not padded to the width of six, shows that the lengths are checked before
  // the first item is touched.
  EXPECT_EQ(items[0].text(), "a") << "nothing was formatted";
}

class SayMenuWin : public Headless {};

// The area is rows 5 to 8 and columns 10 to 19. The frame lies outside it, one row above and below
// and two columns to each side, so its lines are 14 cells long from column 8. "Files" leaves five
// of the ten cells free; half of that, rounded down, starts it at column 10 + 2 = 12.
TEST_F(SayMenuWin, FramesTheAreaAndCentresTheTitleCutToTheWidth) {
  console().setColour("W/B,W+/N");
  SAYMENUWIN(5, 10, 8, 19, "Files", "GR+/B", "W+/R");
  EXPECT_EQ(cells(4, 8, 14), "┌───Files────╖");
  EXPECT_EQ(cells(5, 8, 14), "│" + std::string(12, ' ') + "║");
  EXPECT_EQ(cells(9, 8, 14), "╘" + repeat("═", 12) + "╝");
  EXPECT_EQ(attr(4, 8), 0x1E);
  EXPECT_EQ(attr(4, 12), 0x4F) << "the title in the standard pair of its colour";
  EXPECT_EQ(console().colourText().substr(0, 6), "GR+/B,") << "the menu colour stays set";

  SAYMENUWIN(5, 10, 8, 19, "A title wider than ten");
  EXPECT_EQ(cells(4, 10, 10), "A title wi");
  SAYMENUWIN(5, 10, 8, 19, "Eight ch");  // width - 2 starts one column in
  EXPECT_EQ(cells(4, 10, 10), "─Eight ch─");
  SAYMENUWIN(5, 10, 8, 19, "  ");
  EXPECT_EQ(cells(4, 8, 14), "┌" + repeat("─", 12) + "╖");
}

// Fifty items "Item 1" .. "Item 50" in a ten-row window.
class ReadMenu : public Headless {
 protected:
  static Value fifty() {
    ValueList items;
    for (int i = 1; i <= 50; ++i) items.emplace_back("Item " + std::to_string(i));
    return Value::makeList(std::move(items));
  }
  // The keys are queued before the menu opens, so the list must contain one that ends it. Rows 5
  // to 14 show ten items, and columns 10 to 29 make them twenty cells wide.
  int read(const Value& items, std::vector<int> keys, std::optional<long> first = std::nullopt,
           const Value& saver = Value(), const Value& handler = Value()) {
    type(keys);
    return READMENU(5, 10, 14, 29, items, {.firstItem = first, .saver = saver, .userBlock = handler});
  }
  // Row r counts from the top of the window, and the padding to the menu's width is trimmed off.
  std::string item(int r) const { return trimRight(toCp866(cells(5 + r, 10, 20))); }
  const std::vector<Tone> bump{{87, 1}, {40, 3}};
};

TEST_F(ReadMenu, FirstPunktOneShowsTheFirstWindowAndThirtyPutsItOnTop) {
  // The saver "SAVE" keeps the window on the screen after the call; without it the old screen
  // would be back before the cells are read.
  EXPECT_EQ(read(fifty(), {key::kEnter}, 1, Value("SAVE")), 1);
  EXPECT_EQ(item(0), "Item 1");
  EXPECT_EQ(item(9), "Item 10");
  EXPECT_EQ(attr(5, 10), console().colours().enhanced());
  EXPECT_EQ(attr(6, 10), console().colours().standard());
  console().reset();
  EXPECT_EQ(read(fifty(), {key::kEnter}, 30, Value("SAVE")), 30);
  EXPECT_EQ(item(0), "Item 30");
  EXPECT_EQ(item(9), "Item 39");
  EXPECT_EQ(attr(5, 10), console().colours().enhanced());
}

// A result of 0 means that nothing was chosen; bumps says whether the tones in ReadMenu::bump must
// sound.
struct ReadCase {
  const char* name;
  long first;
  std::vector<int> keys;
  int result;
  bool bumps;
};

class ReadMenuKeys : public ReadMenu, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadMenuKeys, MoveEndAndBump) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(read(fifty(), c.keys, c.first), c.result);
  // The whole list of tones is compared, so a move that should be silent fails on a single tone,
  // and a bump must sound exactly once.
  EXPECT_EQ(tones(), c.bumps ? bump : std::vector<Tone>{});
}

const int kE = key::kEnter;
// A page is the ten rows of the window: 1 goes to 11 and 30 to 20. Page moves stop silently at the
// ends of the list, while Up and Down sound the bump there. Left and Right end the menu without a
// choice, just as Esc does.
INSTANTIATE_TEST_SUITE_P(Keys, ReadMenuKeys,
                         testing::Values(ReadCase{"EndGoesToTheLast", 1, {key::kEnd, kE}, 50, false},
                                         ReadCase{"CtrlPgDnToo", 1, {key::kCtrlPgDn, kE}, 50, false},
                                         ReadCase{"HomeGoesToTheFirst", 30, {key::kHome, kE}, 1, false},
                                         ReadCase{"CtrlPgUpToo", 30, {key::kCtrlPgUp, kE}, 1, false},
                                         ReadCase{"DownOnTheLastBumps", 50, {key::kDown, kE}, 50, true},
                                         ReadCase{"UpOnTheFirstBumps", 1, {key::kUp, kE}, 1, true},
                                         ReadCase{"PgDnOnTheLastDoesNothing", 50, {key::kPgDn, kE}, 50, false},
                                         ReadCase{"PgUpOnTheFirstDoesNothing", 1, {key::kPgUp, kE}, 1, false},
                                         ReadCase{"PgDnMovesAPage", 1, {key::kPgDn, kE}, 11, false},
                                         ReadCase{"PgUpMovesAPage", 30, {key::kPgUp, kE}, 20, false},
                                         ReadCase{"DownAndUp", 1, {key::kDown, key::kDown, key::kUp, kE}, 2, false},
                                         ReadCase{"OtherKeysDoNothing", 3, {'x', key::fn(1), key::kIns, kE}, 3, false},
                                         ReadCase{"EscGivesZero", 5, {key::kEsc}, 0, false},
                                         ReadCase{"LeftGivesZero", 5, {key::kLeft}, 0, false},
                                         ReadCase{"RightGivesZero", 5, {key::kRight}, 0, false},
                                         ReadCase{"FirstPunktZeroIsOne", 0, {kE}, 1, false}),
                         [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST_F(ReadMenu, DisabledLinesShowInTheFifthEntryAndEnterReturnsThem) {
  // The fifth entry, N+/B, is dark grey, 8, on blue, 1, hence 0x18 for the disabled lines; the
  // selectable "Quit" has the standard W/B, 0x17.
  console().setColour("W/B,GR+/R,N,N,N+/B");
  const Value items = Value::makeList({Value("Open"), Value("\\-"), Value("\\Gone"), Value("Quit")});
  EXPECT_EQ(read(items, {key::kDown, kE}, 1, Value("save")), 2);
  EXPECT_EQ(cells(6, 10, 20), repeat("─", 20));
  EXPECT_EQ(attr(6, 10), 0x18) << "the cursor's line keeps the fifth entry";
  EXPECT_EQ(attr(7, 10), 0x18);
  EXPECT_EQ(attr(8, 10), 0x17);
  // The menu formats the list it was given in place, so the caller finds "\Gone" without its
  // backslash and padded to twenty cells.
  EXPECT_EQ(toUtf8(items.list()->at(2).text()), "Gone" + std::string(16, ' ')) << "the caller's array, formatted";
}

// The saver counts when its text begins with "save" in any letter case, which is why "sAvEr" keeps
// the window. NIL, an empty text, a leading blank or a number all bring the old screen back.
TEST_F(ReadMenu, SaverInAnyLetterCaseKeepsTheWindowAndOtherwiseTheScreenComesBack) {
  console().setColour("W/B,GR+/R");
  console().writeAt(5, 10, "underneath");
  const CellBuffer before = console().cells();
  for (const char* keep : {"Save", "SAVE", "save", "sAvEr"}) {
    // Each round starts from the same screen, since the kept window of the round before would
    // otherwise still be there.
    console().restore({before});
    read(fifty(), {kE}, 1, Value(keep));
    EXPECT_EQ(item(0), "Item 1") << keep;
  }
  for (const Value& restore : {Value(), Value(""), Value(" SAVE"), Value::num(1)}) {
    console().restore({before});
    read(fifty(), {kE}, 1, restore);
    EXPECT_TRUE(console().cells() == before);
  }
  // The caller gave two entries and the colour text lists five; it must read as it would without a
  // menu call.
  EXPECT_EQ(console().colourText(), "W/B,GR+/R,N,N,GR+/R");
}

// The menu passes each key to the block as its first argument, and the menu's state is visible as
// variables. F1 sets STOP itself, and the call returns the current item: two Downs from 1 give 3.
// Other keys go on to HANDLEMENU, so Esc still ends the menu with 0.
TEST_F(ReadMenu, ACallersHandlerEndsItAndSeesTheMenuState) {
  std::vector<std::string> seen;
  const Value handler = Value::makeBlock([&](std::vector<Value>& a) {
    const int k = static_cast<int>(a[0].num());
    if (k == key::fn(1)) {
      const Value* n = memvars().find("N");
      seen.push_back(std::to_string(static_cast<int>(n->num())) + " of " +
                     std::to_string(memvars().find("MENUARRAY")->list()->size()) + " from row " +
                     std::to_string(static_cast<int>(memvars().find("YTOP")->num())));
      memvars().assign("STOP", Value(true));
    } else {
      HANDLEMENU(k);
    }
    return Value();
  });
  EXPECT_EQ(read(fifty(), {key::kDown, key::kDown, key::kEsc}, 1, Value(), handler), 0);
  EXPECT_EQ(read(fifty(), {key::kDown, key::kDown, key::fn(1)}, 1, Value(), handler), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"3 of 50 from row 5"}));
}

TEST_F(ReadMenu, AnInnerMenuFromAHandlerLeavesTheOuterStateIntact) {
  const Value outer = fifty();
  const Value inner = Value::makeList({Value("One"), Value("\\-"), Value("Two")});
  int innerResult = -1;
  const Value handler = Value::makeBlock([&](std::vector<Value>& a) {
    const int k = static_cast<int>(a[0].num());
    if (k == key::fn(2)) {
      // The inner menu takes its keys from the same queue, so the Up and Enter after F2 are its
      // own: it starts on 3, moves to the rule on 2 and returns 2. The outer menu, on 4 after
      // three Downs, then gets Down and Enter and returns 5.
      innerResult = READMENU(2, 50, 4, 60, inner, {.firstItem = 3});
      EXPECT_EQ(memvars().find("N")->num(), 4);
      // The list pointers are compared, so MENUARRAY must be the outer list itself again and not
      // an equal copy.
      EXPECT_EQ(memvars().find("MENUARRAY")->list(), outer.list());
      EXPECT_EQ(memvars().find("LOGFLAG")->list()->size(), 50u);
      EXPECT_FALSE(memvars().find("STOP")->logical()) << "the inner Enter set the inner STOP";
    } else {
      HANDLEMENU(k);
    }
    return Value();
  });
  EXPECT_EQ(
      read(outer, {key::kDown, key::kDown, key::kDown, key::fn(2), key::kUp, kE, key::kDown, kE}, 1, Value(), handler),
      5);
  EXPECT_EQ(innerResult, 2) << "the cursor rests on a disabled line too";
  EXPECT_EQ(memvars().find("N"), nullptr) << "the menu state ends with the call";
}

// The innermost open menu, the one the built-in handlers work on, is the
// runtime's own: a menu still open when its runtime ended is not the next one's.
TEST(MenuModuleState, TwoRuntimesInTurnDoNotShareTheInnermostMenu) {
  Value n = Value::num(1), stop(false);
  // The state only points at n and stop, so both are declared before it and outlive it.
  MenuState leftOpen{.n = &n, .stop = &stop};
  std::optional<Runtime> first(std::in_place);
  std::optional<ActiveMenu> open(std::in_place, leftOpen);
  EXPECT_EQ(&innermostMenu(), &leftOpen);
  // The first runtime ends while its menu is still registered; the order of the resets is the
  // point of the test. Closing the menu later, under the second runtime, must not put anything
  // into that runtime's state.
  first.reset();
  Runtime second;
  EXPECT_EQ(innermostMenu().stop, nullptr) << "the next runtime has no menu open";
  testing::internal::CaptureStderr();  // the missing variable's report
  EXPECT_THROW(HANDLEMENU(key::kEnter), ProgramExit) << "so Enter finds no STOP";
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(stop.logical()) << "and the menu of the runtime before is untouched";
  open.reset();
  EXPECT_EQ(innermostMenu().stop, nullptr);
}

// An empty menu: its frame and blank lines, no cursor bar, no move, and the
// result of no choice whichever key ends it.
TEST_F(ReadMenu, AnEmptyMenuShowsItsFrameMovesNothingAndReturnsNoChoice) {
  const std::vector<int> moves{key::kEnd, key::kPgUp, key::kPgDn, key::kHome, key::kDown, key::kUp, key::kSpace, '+'};
  // Queues all the moves and then the ending key. Each of the three menu calls below needs its own
  // full set.
  auto keys = [&](int last) {
    std::vector<int> k = moves;
    k.push_back(last);
    type(k);
  };
  const Value saver("SAVE");
  for (int last : {kE, key::kEsc}) {
    SCOPED_TRACE(last);
    console().reset();
    keys(last);
    EXPECT_EQ(READMENU(5, 10, 14, 29, Value::makeList(), {.saver = saver}), 0);
    EXPECT_EQ(cells(4, 8, 3), "┌──");
    EXPECT_EQ(item(0), "");
    EXPECT_EQ(attr(5, 10), console().colours().standard()) << "no bar on a line without an item";
    keys(last);
    // The first item 3 does not exist in an empty list and must not lead to a choice.
    EXPECT_TRUE(MULTIMENU(5, 10, 14, 29, Value::makeList(), {.firstItem = 3, .saver = saver}).empty());
    keys(last);
    EXPECT_TRUE(STATUSMENU(5, 10, 14, 29, Value::makeList(), {.saver = saver}).empty());
    // No key left over means that none of the moves ended a menu early.
    EXPECT_EQ(keysLeft(), 0u);
  }
}

// A caller's handler may put N anywhere; the moves after it start from the
// nearest item and stay within the list.
TEST_F(ReadMenu, AHandlerPuttingNOffTheListLeavesTheMovesWithinIt) {
  // The move is pressed twice after F1 has set N. From 1e9 the nearest item is 3, so PgDn stays on
  // 3 and PgUp goes to 1; from -1e9 the nearest is 1, and PgDn goes to 3.
  struct Case {
    double n;
    int move;
    int result;
  } cases[] = {{1e9, key::kPgDn, 3}, {1e9, key::kPgUp, 1}, {-1e9, key::kPgUp, 1}, {-1e9, key::kPgDn, 3},
               {1e9, key::kDown, 3}, {-1e9, key::kUp, 1},  {1e9, key::kEnd, 3},   {0, key::kHome, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " then key " + std::to_string(c.move));
    const Value handler = Value::makeBlock([&](std::vector<Value>& a) {
      const int k = static_cast<int>(a[0].num());
      if (k == key::fn(1)) memvars().assign("N", Value::num(c.n));
      // F1 is passed on as well; it moves nothing, so N keeps the value just assigned until the
      // next key.
      HANDLEMENU(k);
      return Value();
    });
    const Value abc = Value::makeList({Value("a"), Value("b"), Value("c")});
    EXPECT_EQ(read(abc, {key::fn(1), c.move, c.move, kE}, 2, Value(), handler), c.result);
  }
}

TEST_F(ReadMenu, AHandlerFormattingTheMenuArrayAsItsOwnFlagsGetsTheFlags) {
  const Value abc = Value::makeList({Value("a"), Value("\\-"), Value("c")});
  const Value handler = Value::makeBlock([&](std::vector<Value>& a) {
    const int k = static_cast<int>(a[0].num());
    ValueList& items = *memvars().find("MENUARRAY")->list();
    // MENUARRAY is the list the open menu works on, so from here its items are logical values and
    // no longer texts. The Down and Enter that follow must still work and return 2.
    if (k == key::fn(1)) FORMMENUAR(0, 40, items, items);
    HANDLEMENU(k);
    return Value();
  });
  EXPECT_EQ(read(abc, {key::fn(1), key::kDown, kE}, 1, Value(), handler), 2);
  ASSERT_EQ(abc.list()->size(), 3u);
  // READMENU had already turned "\-" into a row of rule characters without a backslash. Formatted
  // a second time it is ordinary text, so its flag is true like the others.
  for (const Value& v : *abc.list())
    EXPECT_TRUE(v.isLogical() && v.logical()) << "the formatted rule is selectable text";
}

// What the menu state costs: the variables found by name while a 12-item
// menu opens (until it waits for its first key) and for each Down after.
struct LookupsPerKey : KeySource {
  std::vector<int> keys{key::kDown, key::kDown, key::kEnter};
  std::vector<size_t> atWait;  // the look-ups made when each key was asked for
  // The count is taken before the key is handed out, so it covers the work since the previous key.
  // Past the end of the script Esc is returned, which ends a menu that should have closed already.
  KeyPress wait() override {
    atWait.push_back(memvars().lookups());
    const size_t i = atWait.size() - 1;
    return keyPressOf(i < keys.size() ? keys[i] : key::kEsc);
  }
  // Reporting no key in advance lets the menu finish its drawing, so the counts cover the full
  // work.
  std::optional<KeyPress> look() override { return std::nullopt; }
  bool pending() override { return false; }
};

TEST_F(ReadMenu, OpeningAndMovingFindNoVariableByName) {
  ValueList twelve;
  for (int i = 1; i <= 12; ++i) twelve.emplace_back("Item " + std::to_string(i));
  LookupsPerKey keys;
  keyboard().setSource(&keys);
  const size_t before = memvars().lookups();
  EXPECT_EQ(READMENU(5, 10, 16, 29, Value::makeList(std::move(twelve))), 3);
  // Three waits are expected: the first after opening, the second and third after one Down each.
  // The difference between the last two is thus the cost of a single move.
  ASSERT_EQ(keys.atWait.size(), 3u);
  EXPECT_EQ(keys.atWait[0] - before, 0u) << "opening";
  EXPECT_EQ(keys.atWait[2] - keys.atWait[1], 0u) << "one Down";
  EXPECT_EQ(memvars().lookups() - before, 0u) << "the whole call";
}

// Keys typed while the menu is still drawing: the first one stops the redraw
// and is handled, the rest are dropped; later keys come when it waits.
struct TypedAhead : KeySource {
  std::deque<int> ahead, later;
  // Keys typed ahead are used up first, then the later ones; when both are empty, Esc ends the
  // menu.
  KeyPress wait() override {
    std::deque<int>& from = ahead.empty() ? later : ahead;
    if (from.empty()) return keyPressOf(key::kEsc);
    const int k = from.front();
    from.pop_front();
    return keyPressOf(k);
  }
  // Looking does not wait, so it offers keys typed ahead but never the later ones, which arrive
  // only once the menu waits.
  std::optional<KeyPress> look() override {
    if (ahead.empty()) return std::nullopt;
    return wait();
  }
  bool pending() override { return !ahead.empty(); }
  // Dropping clears what was typed ahead and leaves the later keys, since those have not been
  // typed yet.
  void drop() override { ahead.clear(); }
};

TEST_F(ReadMenu, AKeyTypedDuringTheRedrawIsHandledAndTheRestDropped) {
  TypedAhead keys;
  keys.ahead = {key::kEnd, key::kUp, key::kUp};
  keys.later = {kE};
  keyboard().setSource(&keys);
  // End goes to 50, the two Ups are dropped, and the later Enter chooses 50. Had the Ups been
  // kept, the result would be 48.
  EXPECT_EQ(READMENU(5, 10, 14, 29, fifty()), 50);
}

}  // namespace
}  // namespace quern::test
