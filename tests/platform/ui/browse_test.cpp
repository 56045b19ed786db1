// The browse view over a list reached only through its callbacks.
#include "platform/ui/browse.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/runtime.h"
#include "tests/support/headless.h"

namespace quern::test {
namespace {

// Items "Item 1" .. "Item count"; counts the positions the view walks through.
struct Numbers {
  Numbers(long n, long at) : count(n), pos(at) {}
  long count;
  long pos;
  long walked = 0;
  std::function<BrowseView::Colours()> colours;

  // The callbacks hold a pointer to this object, so it must stay where it is and outlive the view
  // that takes them. The colours callback is copied here and has to be set before the call.
  BrowseView::Source source() {
    BrowseView::Source s;
    // Gives 0 on an empty list, the position that value() answers with an empty text.
    s.goFirst = [this] { pos = std::min(1L, count); };
    s.goLast = [this] { pos = count; };
    s.skip = [this](long k) {
      const long was = pos;
      // The empty list is handled apart because std::clamp needs its lower bound not to exceed the
      // upper one, and 1 to 0 would break that.
      pos = count == 0 ? 0 : std::clamp(pos + k, 1L, count);
      // Adds the distance really moved, not the one asked for: skip(10) from 45 of 50 adds 5. The
      // jumps to the ends add nothing.
      walked += std::abs(pos - was);
      return pos - was;
    };
    s.value = [this] { return pos == 0 ? std::string() : "Item " + std::to_string(pos); };
    s.colours = colours;
    return s;
  }
};

class Browse : public Headless {
 protected:
  static constexpr int kTop = 5, kLeft = 10, kBottom = 14, kRight = 29;  // ten rows of twenty

  void open(long count, long pos, int cursorRow) {
    list = std::make_unique<Numbers>(count, pos);
    console().setColour("W/B,GR+/R,N,N,W/N");
    view = std::make_unique<BrowseView>(console(), kTop, kLeft, kBottom, kRight, list->source());
    // Counts from 1, while expectWindow() and shown() count rows from 0.
    view->setCursorRow(cursorRow);
    settle();
  }
  // Runs redraw steps until the display is complete; returns how many it took.
  int settle() {
    // Starts at 1 because the call that answers true is a step too: the one that draws the last
    // row. A call with nothing left to draw therefore also gives 1.
    int steps = 1;
    while (!view->redrawStep()) ++steps;
    return steps;
  }
  // The item number shown on a row of the view, 0 for a blank row.
  long shown(int r) const {
    const std::string t = cells(kTop + r, kLeft, 20);
    // The rfind() from position 0 is a test for the prefix, and std::stol stops at the blanks that
    // pad the row.
    return t.rfind("Item ", 0) == 0 ? std::stol(t.substr(5)) : 0;
  }
  // The view's rows agree with a top item and a cursor row (from 0).
  void expectWindow(long topItem, int cursorRow) {
    for (int r = 0; r < 10; ++r) {
      const long item = topItem + r <= list->count ? topItem + r : 0;
      EXPECT_EQ(shown(r), item) << "row " << r;
      // The attribute holds the background in its high half and the foreground in its low one:
      // GR+/R is 0x4E for the cursor's row, W/B is 0x17 for the rest.
      EXPECT_EQ(attr(kTop + r, kLeft), r == cursorRow ? 0x4E : 0x17) << "row " << r;
    }
    // Drawing moves the list from row to row, so this also proves that the view brought it back
    // afterwards.
    EXPECT_EQ(list->pos, topItem + cursorRow) << "the list stands on the cursor's item";
    EXPECT_EQ(view->cursorRow(), cursorRow + 1);
  }

  // Declared before the view so that it is destroyed after it, since the view's callbacks point
  // into it.
  std::unique_ptr<Numbers> list;
  std::unique_ptr<BrowseView> view;
};

TEST_F(Browse, OpensWithTheRowsAboveTheCursorFilledWhereTheListHasThem) {
  open(50, 1, 1);
  expectWindow(1, 0);
  // Item 30 is asked for on the first row, so it stands on top although 29 items come before it.
  open(50, 30, 1);
  expectWindow(30, 0);
  open(50, 2, 5);  // only one item above: the cursor comes up to row 2
  expectWindow(1, 1);
  open(3, 3, 3);  // a short list leaves the rows below it blank
  expectWindow(1, 2);
  EXPECT_EQ(cells(kTop + 3, kLeft, 20), std::string(20, ' '));
}

// One start, the moves made from it and the window expected afterwards. The starting cursorRow
// counts from 1 as setCursorRow() does, cursorAfter from 0 as expectWindow() does.
struct MoveCase {
  const char* name;
  long count, pos;
  int cursorRow;
  std::vector<void (BrowseView::*)()> moves;
  long topItem;
  int cursorAfter;
  bool hitTop, hitBottom;
};

class BrowseMoves : public Browse, public testing::WithParamInterface<MoveCase> {};

TEST_P(BrowseMoves, LandOnTheRightRowsAndReportTheEnds) {
  const MoveCase& c = GetParam();
  open(c.count, c.pos, c.cursorRow);
  // The display is completed after each move, so the next one starts from a settled window. The
  // flags checked below are those of the last move.
  for (auto move : c.moves) {
    ((*view).*move)();
    settle();
  }
  expectWindow(c.topItem, c.cursorAfter);
  EXPECT_EQ(view->hitTop(), c.hitTop);
  EXPECT_EQ(view->hitBottom(), c.hitBottom);
}

using B = BrowseView;
// A page is the ten rows of the window. From item 30 on row 4 the top is 27, and a page up makes
// it 17 with the cursor on item 20. From item 13 on row 9 the top is 5, so a page up reaches item
// 3 and the window fills from item 1. An end flag is expected just where the cursor already stood
// on that end: a page down from 45 reaches 50 without one, and a second would set it.
INSTANTIATE_TEST_SUITE_P(
    Moves, BrowseMoves,
    testing::Values(MoveCase{"DownWithinTheWindow", 50, 1, 1, {&B::down, &B::down}, 1, 2, false, false},
                    MoveCase{"DownOnTheBottomRowScrolls", 50, 10, 10, {&B::down}, 2, 9, false, false},
                    MoveCase{"DownOnTheLastItemHitsTheBottom", 50, 50, 10, {&B::down}, 41, 9, false, true},
                    MoveCase{"UpOnTheTopRowScrolls", 50, 30, 1, {&B::up}, 29, 0, false, false},
                    MoveCase{"UpOnTheFirstItemHitsTheTop", 50, 1, 1, {&B::up}, 1, 0, true, false},
                    MoveCase{"AMoveClearsTheEndFlags", 50, 1, 1, {&B::up, &B::down}, 1, 1, false, false},
                    MoveCase{"PageDownKeepsTheCursorRow", 50, 3, 3, {&B::pageDown}, 11, 2, false, false},
                    MoveCase{"PageDownNearTheEndGoesToTheLast", 50, 45, 5, {&B::pageDown}, 41, 9, false, false},
                    MoveCase{"PageDownOnTheLastHitsTheBottom", 50, 50, 10, {&B::pageDown}, 41, 9, false, true},
                    MoveCase{"PageDownInAShortListStaysInTheWindow", 4, 1, 1, {&B::pageDown}, 1, 3, false, false},
                    MoveCase{"PageUpKeepsTheCursorRow", 50, 30, 4, {&B::pageUp}, 17, 3, false, false},
                    MoveCase{"PageUpPastTheFirstFillsFromIt", 50, 13, 9, {&B::pageUp}, 1, 2, false, false},
                    MoveCase{"PageUpNearTheFirstGoesToIt", 50, 8, 1, {&B::pageUp}, 1, 0, false, false},
                    MoveCase{"PageUpOnTheFirstHitsTheTop", 50, 1, 1, {&B::pageUp}, 1, 0, true, false},
                    MoveCase{"GoBottomShowsTheLastPage", 50, 1, 1, {&B::goBottom}, 41, 9, false, false},
                    MoveCase{"GoBottomOfAShortList", 4, 1, 1, {&B::goBottom}, 1, 3, false, false},
                    MoveCase{"GoTopPutsTheFirstOnTop", 50, 30, 5, {&B::goTop}, 1, 0, false, false}),
    [](const testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST_F(Browse, RedrawsARowPerStepAndOnlyTheRowsAMoveChanged) {
  open(50, 1, 1);
  EXPECT_TRUE(view->complete());
  EXPECT_TRUE(view->redrawStep()) << "nothing left to draw";
  view->down();
  EXPECT_FALSE(view->complete());
  EXPECT_EQ(settle(), 2) << "the row left and the row reached";
  view->pageDown();
  EXPECT_EQ(settle(), 10);
  view->refreshCurrent();
  EXPECT_EQ(settle(), 1);
  view->refreshAll();
  // The first of ten steps, so the redraw is still unfinished when the position is checked below:
  // item 2 after the down, 12 after the page.
  EXPECT_FALSE(view->redrawStep());
  EXPECT_EQ(list->pos, 12) << "between steps the list stands on the cursor's item";
}

TEST_F(Browse, EveryMoveWalksAsFewPositionsOverAMillionItemsAsOverFifty) {
  auto walk = [&](long count) {
    open(count, 1, 1);
    // Cleared after open(), so the first drawing of the window is not counted.
    list->walked = 0;
    // On fifty items these stand on 2, 12, 22, 50, 49, 39, 1 and 2. No page is cut short by an
    // end, so a longer list must give the same walk.
    for (auto move : {&B::down, &B::pageDown, &B::pageDown, &B::goBottom, &B::up, &B::pageUp, &B::goTop, &B::down}) {
      ((*view).*move)();
      settle();
    }
    return list->walked;  // the jumps to the ends go straight there
  };
  const long small = walk(50);
  EXPECT_EQ(walk(1'000'000), small);
  // With the cursor on an end row, going out and back to the other nine takes 2 * (1 + ... + 9) =
  // 90 positions, which leaves 20 of the 110 for the move itself.
  EXPECT_LT(small, 8 * 110) << "a full redraw of ten rows walks out and back to each of them";
}

TEST_F(Browse, TheColourCallbackPicksEntriesOfTheSetting) {
  console().setColour("W/B,GR+/R,N,N,W/N");
  list = std::make_unique<Numbers>(5, 1);
  // The pair numbers entries of the colour setting from 1: the first for a plain row, the second
  // for the cursor's. The answer depends on the list's position, so the view must ask while the
  // list stands on the row's item.
  list->colours = [this] { return list->pos == 2 ? BrowseView::Colours{5, 5} : BrowseView::Colours{1, 2}; };
  view = std::make_unique<BrowseView>(console(), kTop, kLeft, kBottom, kRight, list->source());
  settle();
  EXPECT_EQ(attr(kTop, kLeft), 0x4E);
  EXPECT_EQ(attr(kTop + 1, kLeft), 0x07);
  view->down();
  settle();
  EXPECT_EQ(attr(kTop + 1, kLeft), 0x07) << "the fifth entry under the cursor too";
  EXPECT_EQ(attr(kTop, kLeft), 0x17);
  EXPECT_EQ(attr(kTop + 5, kLeft), 0x17) << "rows past the list in the standard pair";
}

// The moves run one after another on the same view, so each line also checks that the flag of the
// move before was cleared. The jumps to the ends set no flag even here.
TEST_F(Browse, AnEmptyListDrawsBlankRowsAndEveryMoveRunsIntoAnEnd) {
  open(0, 0, 1);
  const struct {
    void (BrowseView::*move)();
    bool top, bottom;
  } moves[] = {{&B::goBottom, false, false}, {&B::pageUp, true, false}, {&B::pageDown, false, true},
               {&B::up, true, false},        {&B::down, false, true},   {&B::goTop, false, false}};
  for (const auto& m : moves) {
    ((*view).*m.move)();
    settle();
    EXPECT_EQ(view->cursorRow(), 1);
    EXPECT_EQ(view->hitTop(), m.top);
    EXPECT_EQ(view->hitBottom(), m.bottom);
  }
  EXPECT_EQ(list->pos, 0);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(shown(r), 0) << "row " << r;
}

// A source whose skip answers more than it was asked, or the other way: the
// view takes such an answer as no move and stays within its rows.
TEST_F(Browse, ASkipAnsweringBeyondItsCountMovesNothing) {
  // The window has ten rows, so 11 is the first count that would leave it; the large values would
  // carry a row number far outside.
  for (long answer : {-1'000'000'000L, -11L, 11L, 1'000'000'000L}) {
    SCOPED_TRACE(answer);
    console().reset();
    BrowseView::Source s;
    s.goFirst = s.goLast = [] {};
    s.skip = [answer](long) { return answer; };
    s.value = [] { return std::string("x"); };
    BrowseView liar(console(), kTop, kLeft, kBottom, kRight, std::move(s));
    liar.setCursorRow(5);
    for (auto move : {&B::goBottom, &B::pageUp, &B::pageDown, &B::up, &B::down, &B::goTop, &B::pageUp}) {
      (liar.*move)();
      // Bounds the loop: ten unfinished steps are allowed, and the eleventh fails the test instead
      // of letting it run on without end.
      int steps = 0;
      while (!liar.redrawStep()) ASSERT_LT(++steps, 11);
      EXPECT_GE(liar.cursorRow(), 1);
      EXPECT_LE(liar.cursorRow(), 10);
    }
  }
}

TEST_F(Browse, ARectangleIsClippedToTheScreenBeforeAnyWork) {
  list = std::make_unique<Numbers>(1'000'000, 1);
  console().setColour("W/B,GR+/R,N,N,W/N");
  // Reaches far past the 25 by 80 screen on all sides. Unclipped, it would ask for some 200,000
  // rows.
  view = std::make_unique<BrowseView>(console(), -100000, -100000, 100000, 100000, list->source());
  EXPECT_EQ(view->height(), 25) << "the screen's rows only";
  EXPECT_EQ(settle(), 25) << "one step a row on the screen";
  EXPECT_EQ(cells(0, 0, 8), "Item 1  ");
  EXPECT_EQ(cells(24, 0, 8), "Item 25 ");
  EXPECT_EQ(attr(0, 79), 0x4E) << "the bar across the screen's width";
  view->pageDown();
  EXPECT_EQ(settle(), 25);
  // A page is the clipped height, so item 1 moves to 1 + 25.
  EXPECT_EQ(list->pos, 26);
  EXPECT_EQ(cells(0, 0, 8), "Item 26 ");
}

}  // namespace
}  // namespace quern::test
