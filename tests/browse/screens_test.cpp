// quern-browse's screens, headless: scripted keys over the real fixture tables
// and generated ones; the screen the keys led to compared row by row, with
// the attributes where they carry meaning (disabled, deleted).
#include <gtest/gtest.h>
#include <quern/platform/console/console.h>
#include <quern/platform/console/keyboard.h>
#include <quern/platform/console/speaker.h>
#include <quern/platform/core/cp866.h>
#include <quern/platform/core/errors.h>
#include <quern/platform/runtime/runtime.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "browse/app.h"
#include "tests/support/dbf_files.h"

namespace quern::test {
namespace {

// Hands on the keys; at the first wait past them the screen is kept, and Esc
// follows until the program has left.
class KeysThenSnapshot : public KeySource {
 public:
  explicit KeysThenSnapshot(std::vector<KeyPress> keys) : keys_(std::move(keys)) {}
  KeyPress wait() override {
    if (keys_.left() == 0 && !taken_) {
      shot = console().cells();
      taken_ = true;
    }
    return keys_.wait();
  }
  std::optional<KeyPress> look() override { return keys_.look(); }
  bool pending() override { return false; }
  CellBuffer shot;

 private:
  ScriptedKeys keys_;
  bool taken_ = false;
};

class Screens : public testing::Test {
 protected:
  Screens() {
    for (const auto& e : std::filesystem::directory_iterator(QUERN_FIXTURES))
      std::filesystem::copy_file(e.path(), dir_.file(e.path().filename().string()));
  }
  // The screen that the keys (a --keys list) lead to, the title screen passed first.
  const CellBuffer& run(const std::string& keys, const std::string& where = "") {
    std::string error;
    const auto list = parseKeyList(keys.empty() ? "Enter" : "Enter," + keys, &error);
    EXPECT_TRUE(list) << error;
    auto fresh = std::make_unique<KeysThenSnapshot>(*list);
    runtime_.reset();
    runtime_.emplace();  // each run a program of its own
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
    speaker().setBackend(&tones_);
    keyboard().setSource(fresh.get());
    source_ = std::move(fresh);
    std::string why;
    auto db = browse::folderDatabase(where.empty() ? dir_.path() : where, &why);
    EXPECT_TRUE(db) << why;
    if (db) browse::runBrowser(*db);
    return source_->shot;
  }
  std::string row(int r) const { return source_->shot.rowUtf8(r); }
  uint8_t attr(int r, int c) const { return source_->shot.attr(r, c); }
  bool rowHas(int r, const std::string& text) const { return row(r).find(text) != std::string::npos; }
  int rowWith(const std::string& text) const {
    for (int r = 0; r < CellBuffer::kRows; ++r)
      if (rowHas(r, text)) return r;
    return -1;
  }
  TempDir dir_;

 private:
  std::unique_ptr<KeysThenSnapshot> source_;
  RecordingSpeaker tones_;
  std::optional<Runtime> runtime_;  // made last, so it goes before the keys and the recorder
};

TEST_F(Screens, CatalogListsEveryTableFromItsHeadersAndTheRefusedOneWithItsReason) {
  run("");
  EXPECT_NE(row(0).find("Папка "), std::string::npos) << row(0);
  EXPECT_NE(row(0).find("TEST.DBF (1 из 6)"), std::string::npos) << row(0);
  EXPECT_NE(row(2).find("Таблица         Записей  Удалено"), std::string::npos) << row(2);
  const int f5 = rowWith("dbase_f5.dbf");
  ASSERT_GE(f5, 0);
  EXPECT_NE(row(f5).find("975        0       946697        36179 28.02.2004"), std::string::npos) << row(f5);
  const int memotest = rowWith("memotest.dbf");
  EXPECT_NE(row(memotest).find("3        1          480         2560"), std::string::npos) << row(memotest);
  const int refused = rowWith("dbase_02.dbf");
  ASSERT_GE(refused, 0);
  EXPECT_NE(row(refused).find("Неизвестный формат таблицы"), std::string::npos);
  EXPECT_EQ(attr(refused, 10), 0x18) << "the disabled colour, N+/B";
  EXPECT_EQ(attr(f5, 10), 0x1F);
  EXPECT_NE(row(24).find("1Помощь"), std::string::npos);
  EXPECT_NE(row(24).find("8Упаковка"), std::string::npos);
  EXPECT_NE(row(24).find("0Выход"), std::string::npos);
}

TEST_F(Screens, CatalogMarksTheCutOfANameLongerThanItsColumn) {
  run("");
  // cbrf_122019N1.dbf keeps its end, where names of one series differ, as the packer's report does.
  const int cut = rowWith(" ...019N1.dbf ");
  ASSERT_GE(cut, 0);
  EXPECT_NE(row(cut).find("...019N1.dbf        442        0        43037"), std::string::npos) << row(cut);
  EXPECT_EQ(rowWith("cbrf_122019N"), -1) << "no cut name passes for a whole one";
  EXPECT_GE(rowWith(" dbase_f5.dbf "), 0) << "a name that fits is whole";
}

// The title screen as it stands when it first looks for the key that passes it.
class TitleSnapshot : public KeySource {
 public:
  KeyPress wait() override { return keyPressOf(key::kEsc); }
  std::optional<KeyPress> look() override {
    if (!shot) shot = console().cells();
    return keyPressOf(key::kEsc);
  }
  bool pending() override { return false; }
  std::optional<CellBuffer> shot;
};

TEST_F(Screens, TitleDatesTheVersionAsTheGalleryDoes) {
  Runtime runtime;
  errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  TitleSnapshot title;
  keyboard().setSource(&title);
  RecordingSpeaker silent;
  speaker().setBackend(&silent);
  std::string why;
  auto db = browse::folderDatabase(dir_.path(), &why);
  ASSERT_TRUE(db) << why;
  browse::runBrowser(*db);
  keyboard().setSource(nullptr);
  speaker().setBackend(nullptr);
  ASSERT_TRUE(title.shot);
  EXPECT_NE(title.shot->rowUtf8(10).find("Версия " QUERN_VERSION " (декабрь 2026)"), std::string::npos)
      << title.shot->rowUtf8(10);
}

TEST_F(Screens, TableRowsWithDeletedRecordsMarkedAndColumnsScrolled) {
  // memotest.dbf is the fifth table; record 3 is deleted.
  run("Down,Down,Down,Down,Enter");
  EXPECT_NE(row(0).find("memotest.dbf | запись 1 из 3"), std::string::npos) << row(0);
  EXPECT_NE(row(1).find("memotest.dbf - 3 записей, кодовая страница 866"), std::string::npos) << row(1);
  EXPECT_NE(row(2).find("Запись  NAME"), std::string::npos) << row(2);
  EXPECT_NE(row(3).find("       1  Alice            01.03.1987 мемо 10"), std::string::npos) << row(3);
  EXPECT_NE(row(5).find("       3* Deleted Guy"), std::string::npos) << row(5);
  EXPECT_EQ(attr(5, 3), 0x1C) << "a deleted record in R+/B";
  EXPECT_EQ(attr(3, 3), 0x30) << "the cursor bar";
  EXPECT_NE(row(24).find("9Мемо"), std::string::npos);
  run("Down,Down,Down,Down,Enter,Right");
  EXPECT_EQ(row(2).find("NAME"), std::string::npos) << "the first field scrolled away: " << row(2);
  run("Down,Down,Down,Down,Enter,Down,End");
  EXPECT_NE(row(0).find("запись 3 из 3"), std::string::npos) << row(0);
}

TEST_F(Screens, RecordWindowMemoViewerAndRawBytes) {
  const TableContent want = readTable(dir_.file("memotest.dbf"), dir_.file("memotest.FPT"));
  ASSERT_TRUE(want.error.empty());
  run("Down,Down,Down,Down,Enter,Enter");
  EXPECT_GE(rowWith("Запись 1 из 3"), 0);
  EXPECT_GE(rowWith("NAME"), 0);
  EXPECT_GE(rowWith("MEMO       M 4     мемо 10"), 0);
  // The memo of record 3 (deleted) straight from the table with F9.
  run("Down,Down,Down,Down,Enter,Down,Down,F9");
  const auto& memo = std::get<Memo>(want.rows[2].cells[2]);
  const int title = rowWith("MEMO: " + std::to_string(memo.data.size()) + " байт, блок");
  EXPECT_GE(title, 0) << row(2);
  EXPECT_NE(row(3).find(toUtf8(memo.data.substr(0, memo.data.find_first_of("\r\n")))), std::string::npos) << row(3);
  // F2: the record's bytes, the deletion flag first.
  run("Down,Down,Down,Down,Enter,Down,Down,F2");
  EXPECT_GE(rowWith("memotest.dbf: байты записи 3"), 0);
  EXPECT_NE(row(3).find("0000  2A "), std::string::npos) << row(3);
}

TEST_F(Screens, GotoAndFindMoveToTheRecord) {
  // dbase_f5.dbf: NOM of record 5 is "victòria" (shown in the header's code page).
  run("Down,Down,Down,Enter,F3,\"500\",Enter");
  EXPECT_NE(row(0).find("dbase_f5.dbf | запись 500 из 975"), std::string::npos) << row(0);
  run("Down,Down,Down,Enter,F4,\"NOM\",Enter,\"josepa\",Enter");
  EXPECT_NE(row(0).find("| запись 8 из 975"), std::string::npos) << row(0);
  run("Down,Down,Down,Enter,F4,\"NOM\",Enter,\"nobody-has-this\",Enter");
  EXPECT_GE(rowWith("нет"), 0);
  run("Down,Down,Down,Enter,F4,\"NOSUCH\",Enter,\"x\",Enter");
  EXPECT_GE(rowWith("В таблице нет поля NOSUCH"), 0);
}

TEST_F(Screens, HelpNamesTheKeys) {
  run("Down,Down,Down,Enter,F1");
  EXPECT_GE(rowWith("F4 - поиск по началу поля"), 0);
  EXPECT_GE(rowWith("Esc, F10 - назад"), 0);
}

TEST_F(Screens, PackIsRefusedOutsideTheDatabaseOfAtriumIni) {
  run("F8");
  EXPECT_GE(rowWith("только базу из ATRIUM.INI"), 0);
}

}  // namespace
}  // namespace quern::test
