// The gallery headless: scripted keys walk its menus, and the picture of the
// screen they lead to is read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "picture.h"
#include "run.h"
#include "tests/support/temp_dir.h"

namespace quern::test {
namespace {

class Gallery : public ::testing::Test {
 protected:
  // The screen as the gallery waits for the key after `keys`.
  std::string after(const std::string& keys, Outcome* outcome = nullptr) {
    const std::string file = dir_.file("gallery.svg");
    std::filesystem::remove(file);
    Outcome r = demo({"--headless", "--gallery", "--keys", keys, "--svg", file});
    if (outcome) *outcome = r;
    std::ifstream in(file, std::ios::binary);
    std::string svg((std::istreambuf_iterator<char>(in)), {});
    return pictureText(parsePicture(svg));
  }

  test::TempDir dir_;
};

// The main menu's items from the top, with the rules between the groups.
constexpr const char* kToAmounts = "Enter,End,Up,Up";  // "Сумма прописью"
constexpr const char* kToStrings = "Enter,End,Up";     // "Строки и даты"

TEST_F(Gallery, TheMainScreenNamesTheGroupsTheKeysAndWhatTheItemDoes) {
  struct Case {
    const char* keys;
    std::vector<const char*> shown;
  } cases[] = {
      {"Enter",
       {"Главное меню", "Окна и тени", "Шкала выполнения", "Меню всех видов", "Просмотр большого файла",
        "Сумма прописью", "Форма ввода", "Галерея библиотеки Quern", "1Помощь 2Вызовы", "0Выход",
        "WINDOW, SHADOW, PAINT, CFILL"}},
      {"Enter,Down", {"WARNING с ответами"}},
      {"Enter,End", {"SAYARRAY и GETARRAY"}},
      {"Enter,F1", {"F10 - выход из галереи"}},
      {"Enter,F2", {"WINDOW(", "SHADOW("}},
      // The bar never rests on a rule line, where it could not be seen: it goes on past it.
      {"Enter,Down,Down,Down", {"Семь видов:"}},
      {"Enter,End,Up,Up,Up", {"TEXTVIEW на файле в миллион строк"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Outcome r;
    std::string screen = after(c.keys, &r);
    for (const char* s : c.shown) EXPECT_NE(screen.find(s), std::string::npos) << s << "\n" << screen;
  }
}

// What each item shows fits where it is drawn and says what is true.
TEST_F(Gallery, EachItemShowsItsTextsWholeAndTrue) {
  struct Case {
    const char* keys;
    std::vector<const char*> shown;
    std::vector<const char*> absent;
  } cases[] = {
      // The windows item: its texts end inside the frame, the second style's bytes said for what they are.
      {"Enter,Enter", {"│  Одинарная рамка сверху/слева,  ║", "в CP866: ☺, ☻, полублоки"}, {}},
      // One Esc in any box of the warnings item leaves it for the menu.
      {"Enter,Down,Enter,Esc", {"Главное меню", "WARNING с ответами"}, {"Нравится ли вам"}},
      {"Enter,Down,Enter,Enter,Esc", {"Главное меню"}, {"Прозвучал сигнал"}},
      // DIVSTR's value whole in its box, dates with their century.
      {"Enter,End,Up,Enter", {"= {\"Строка    \", \"делится на     \", \"части          \"}"}, {}},
      {"Enter,End,Enter", {"15.01.1980", "в заметках Ctrl-W сохраняет текст; Esc - конец формы"}, {"15.01.80 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string screen = after(c.keys);
    for (const char* s : c.shown) EXPECT_NE(screen.find(s), std::string::npos) << s << "\n" << screen;
    for (const char* s : c.absent) EXPECT_EQ(screen.find(s), std::string::npos) << s << "\n" << screen;
  }
}

// The key bar names the keys of the screen it is on: F1 and F2 in the menus, Esc inside an item.
TEST_F(Gallery, TheKeyBarNamesTheKeysOfItsScreen) {
  const std::string inItem = after("Enter,Enter");
  EXPECT_NE(inItem.find("Esc Назад из пункта"), std::string::npos) << inItem;
  EXPECT_EQ(inItem.find("1Помощь"), std::string::npos) << inItem;
  const std::string backInMenu = after("Enter,Enter,Enter");
  EXPECT_NE(backInMenu.find("1Помощь 2Вызовы"), std::string::npos) << backInMenu;
}

TEST_F(Gallery, EscOnTheMainMenuAndF10AnywhereLeaveWithCodeZeroAndAClearedScreen) {
  for (const char* keys : {"Enter,Esc", "Enter,F10", "Enter,Down,Down,Down,Enter,Down,F10"}) {
    SCOPED_TRACE(keys);
    Outcome r;
    // Had the gallery waited for one more key, the picture would show it waiting.
    std::string screen = after(keys, &r);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(screen.find("меню"), std::string::npos) << screen;
  }
}

TEST_F(Gallery, AmountsInWordsForATypedNumberAsRubAndTengeSayThem) {
  Outcome rub = demo({"--headless", "RUB(2026.5)"}), tenge = demo({"--headless", "TENGE(2026.5)"});
  ASSERT_EQ(rub.code, 0);
  // The words as the routines give them, without quotes; the first words
  // stand on the screen's first line of each amount.
  auto firstWords = [](const std::string& literal) { return literal.substr(1, literal.find(' ', 12) - 1); };
  std::string screen = after(std::string(kToAmounts) + ",Enter,\"2026.50\",Enter");
  EXPECT_NE(screen.find("Сумма: 2026.50"), std::string::npos) << screen;
  EXPECT_NE(screen.find(firstWords(rub.out)), std::string::npos) << rub.out << screen;
  EXPECT_NE(screen.find(firstWords(tenge.out)), std::string::npos) << tenge.out << screen;
}

TEST_F(Gallery, TheWarningsItemSoundsWhatItsBoxesSay) {
  // "Да" in the question box, Ok, a key for NOTFOUND, then the signals' box.
  Outcome r = demo({"--headless", "--gallery", "--keys", "Enter,Down,Enter,Enter,Enter,x,Enter,Esc", "--tones"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string beep = "300 1\n499 1\n300 1\n499 1\n", notFound = "200 1\n500 1\n",
                    alarms = "100 1\n500 1\n100 1\n500 1\n100 1\n100 1\n";
  EXPECT_NE(r.out.find("--- tones\n" + beep + notFound + alarms), std::string::npos) << r.out;
}

TEST_F(Gallery, TheEntryFormHandsTheEditedValuesToItsVariables) {
  // A new name over the old one, Enter through the fields, Esc in the memo.
  std::string screen = after("Enter,End,Enter,\"Петров Пётр\",Enter,Enter,Enter,Enter,Esc");
  EXPECT_NE(screen.find("FIO = \"Петров Пётр"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SALARY = 45000"), std::string::npos) << screen;
  EXPECT_NE(screen.find("NOTES = \"Принят на работу в 2020 году.\""), std::string::npos) << screen;
}

TEST_F(Gallery, StringHelpersShowEachCallWithItsValue) {
  std::string screen = after(std::string(kToStrings) + ",Enter");
  EXPECT_NE(screen.find("CENTER(0, 80, \"Заголовок\")"), std::string::npos) << screen;
  EXPECT_NE(screen.find("= 36.5"), std::string::npos) << screen;
  EXPECT_NE(screen.find("= C:\\BASE\\"), std::string::npos) << screen;
}

TEST_F(Gallery, TheScaleItemPacksASampleTableAndSaysWhatWasKept) {
  std::string screen = after("Enter,Down,Down,Enter");
  EXPECT_NE(screen.find("Упаковано: 600000 записей, из них удалённых 200000"), std::string::npos) << screen;
  EXPECT_NE(screen.find("осталось 400000 записей"), std::string::npos) << screen;
  // 161 header bytes, records of 59 bytes, the end-of-file byte.
  EXPECT_NE(screen.find("ARTICLES.DBF: 35400162 -> 23600162 байт"), std::string::npos) << screen;
}

}  // namespace
}  // namespace quern::test
