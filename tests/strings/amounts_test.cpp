// RUB and TENGE. Expected texts are UTF-8 with the Latin p (0x70) where the
// word tables store it; toUtf8 keeps that byte as it is, so comparing in UTF-8
// is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>

#include "platform/core/cp866.h"
#include "strings/strings.h"
#include "tests/support/param_name.h"

namespace quern {
namespace {

// Checks amounts in words, mainly with one table-driven test that puts each row through RUB and
// TENGE and compares the whole text in UTF-8. Both write the integer part in words and the
// hundredths as two digits, and both leave a minus sign out of the words. RUB has nine places for
// the integer part and TENGE twelve, a minus sign taking one of them. An amount that does not fit
// gives the word for zero and ** for the hundredths. Two separate tests cover the kopeck endings
// and the mix of Latin and Cyrillic letters.
std::string rub(double v) { return toUtf8(RUB(v)); }
std::string tenge(double v) { return toUtf8(TENGE(v)); }

// A row carries both texts because the same number can fit one currency and overflow the other:
// 1000000000 is too long for RUB but is written out by TENGE. The Latin p has to be typed into the
// expected words, or a row fails although it looks right on the screen.
struct AmountCase {
  double amount;
  const char* rub;
  const char* tenge;
};

// Names the case by its amount in test listings.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << std::fixed << std::setprecision(3) << c.amount; }

// GoogleTest allows only letters, digits and underscores in a parameter name and wants it unique
// within one instantiation. An amount such as -0.5 cannot serve as it stands, and listing the same
// amount twice in one table would clash.
std::string amountName(const ::testing::TestParamInfo<AmountCase>& p) { return test::numberName(p.param.amount); }

// Has no state of its own. The three tables below are separate instantiations of this one fixture,
// so a new row needs no new test code.
class AmountTable : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountTable, BothCurrencies) {
  const AmountCase& c = GetParam();
  // EXPECT rather than ASSERT, so a wrong ruble text does not hide the tenge result for the same
  // amount.
  EXPECT_EQ(rub(c.amount), c.rub) << c.amount;
  EXPECT_EQ(tenge(c.amount), c.tenge) << c.amount;
}

// The last digits choose the ruble form: 1 and 21 take the first, 2 the second, 5 and 11 the
// third. Thousands are feminine, so 21000 has "одна" where 21 has "один", and a number ending in a
// zero group takes the third ruble form. The words for tenge and tiyn stay the same for every
// number. 1000000000 needs a tenth digit, hence the ** from RUB.
INSTANTIATE_TEST_SUITE_P(
    WordForms, AmountTable,
    ::testing::Values(AmountCase{1, "Один pубль 00 копеек", "Один тенге 00 тиын"},
                      AmountCase{2, "Два pубля 00 копеек", "Два тенге 00 тиын"},
                      AmountCase{5, "Пять pублей 00 копеек", "Пять тенге 00 тиын"},
                      AmountCase{11, "Одиннадцать pублей 00 копеек", "Одиннадцать тенге 00 тиын"},
                      AmountCase{21, "Двадцать один pубль 00 копеек", "Двадцать один тенге 00 тиын"},
                      AmountCase{101, "Сто один pубль 00 копеек", "Сто один тенге 00 тиын"},
                      AmountCase{1000, "Одна тысяча pублей 00 копеек", "Одна тысяча тенге 00 тиын"},
                      AmountCase{2002, "Две тысячи два pубля 00 копеек", "Две тысячи два тенге 00 тиын"},
                      AmountCase{21000, "Двадцать одна тысяча pублей 00 копеек", "Двадцать одна тысяча тенге 00 тиын"},
                      AmountCase{1000000, "Один миллион pублей 00 копеек", "Один миллион тенге 00 тиын"},
                      AmountCase{0, "Ноль pублей 00 копеек", "Ноль тенге 00 тиын"},
                      AmountCase{0.50, "Ноль pублей 50 копеек", "Ноль тенге 50 тиын"},
                      AmountCase{1.01, "Один pубль 01 копейка", "Один тенге 01 тиын"},
                      AmountCase{2.02, "Два pубля 02 копейки", "Два тенге 02 тиын"},
                      AmountCase{1.11, "Один pубль 11 копеек", "Один тенге 11 тиын"},
                      AmountCase{12.25, "Двенадцать pублей 25 копеек", "Двенадцать тенге 25 тиын"},
                      AmountCase{-15, "Пятнадцать pублей 00 копеек", "Пятнадцать тенге 00 тиын"},
                      AmountCase{1000000000, "Ноль pублей ** копеек", "Один миллиард тенге 00 тиын"},
                      AmountCase{21000000000, "Ноль pублей ** копеек", "Двадцать один миллиард тенге 00 тиын"}),
    amountName);

// Rounding on the written decimals, the limits of each amount text, and the
// minus sign sitting in a digit place.
INSTANTIATE_TEST_SUITE_P(
    RoundingAndLimits, AmountTable,
    ::testing::Values(
        AmountCase{0.999, "Один pубль 00 копеек", "Один тенге 00 тиын"},
        // Stored in binary just below the half; written with a third decimal 5.
        AmountCase{1.005, "Один pубль 01 копейка", "Один тенге 01 тиын"},
        AmountCase{0.125, "Ноль pублей 13 копеек", "Ноль тенге 13 тиын"},
        AmountCase{0.004, "Ноль pублей 00 копеек", "Ноль тенге 00 тиын"},
        AmountCase{999999999.99,
                   "Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто "
                   "девять pублей 99 копеек",
                   "Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто "
                   "девять тенге 99 тиын"},
        // Rounds up into the tenth integer digit.
        AmountCase{999999999.995, "Ноль pублей ** копеек", "Один миллиард тенге 00 тиын"},
        AmountCase{-99999999.99,
                   "Девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять "
                   "pублей 99 копеек",
                   "Девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять "
                   "тенге 99 тиын"},
        // The sign takes the ninth digit place of RUB's text.
        AmountCase{-100000000, "Ноль pублей ** копеек", "Сто миллионов тенге 00 тиын"},
        AmountCase{-1000000, "Один миллион pублей 00 копеек", "Один миллион тенге 00 тиын"},
        AmountCase{-12345678.9,
                   "Двенадцать миллионов тpиста соpок пять тысяч шестьсот семьдесят восемь pублей 90 копеек",
                   "Двенадцать миллионов тpиста соpок пять тысяч шестьсот семьдесят восемь тенге 90 тиын"},
        AmountCase{-0.5, "Ноль pублей 50 копеек", "Ноль тенге 50 тиын"},
        AmountCase{1e12, "Ноль pублей ** копеек", "Ноль тенге ** тиын"},
        AmountCase{-100000000000, "Ноль pублей ** копеек", "Ноль тенге ** тиын"},
        AmountCase{std::numeric_limits<double>::infinity(), "Ноль pублей ** копеек", "Ноль тенге ** тиын"},
        AmountCase{std::nan(""), "Ноль pублей ** копеек", "Ноль тенге ** тиын"}),
    amountName);

// Genders, teens, skipped zero groups and the three forms of each order word.
INSTANTIATE_TEST_SUITE_P(
    Words, AmountTable,
    ::testing::Values(
        AmountCase{102345678.91, "Сто два миллиона тpиста соpок пять тысяч шестьсот семьдесят восемь pублей 91 копейка",
                   "Сто два миллиона тpиста соpок пять тысяч шестьсот семьдесят восемь тенге 91 тиын"},
        AmountCase{1001001, "Один миллион одна тысяча один pубль 00 копеек",
                   "Один миллион одна тысяча один тенге 00 тиын"},
        AmountCase{1000001, "Один миллион один pубль 00 копеек", "Один миллион один тенге 00 тиын"},
        AmountCase{2000000, "Два миллиона pублей 00 копеек", "Два миллиона тенге 00 тиын"},
        AmountCase{4014, "Четыpе тысячи четыpнадцать pублей 00 копеек", "Четыpе тысячи четыpнадцать тенге 00 тиын"},
        AmountCase{11000, "Одиннадцать тысяч pублей 00 копеек", "Одиннадцать тысяч тенге 00 тиын"},
        AmountCase{310, "Тpиста десять pублей 00 копеек", "Тpиста десять тенге 00 тиын"},
        AmountCase{534, "Пятьсот тpидцать четыpе pубля 00 копеек", "Пятьсот тpидцать четыpе тенге 00 тиын"},
        AmountCase{2000000000, "Ноль pублей ** копеек", "Два миллиарда тенге 00 тиын"},
        AmountCase{5000000000, "Ноль pублей ** копеек", "Пять миллиардов тенге 00 тиын"},
        AmountCase{999999999999.99, "Ноль pублей ** копеек",
                   "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот "
                   "девяносто девять тысяч девятьсот девяносто девять тенге 99 тиын"},
        AmountCase{-99999999999.99, "Ноль pублей ** копеек",
                   "Девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот девяносто "
                   "девять тысяч девятьсот девяносто девять тенге 99 тиын"}),
    amountName);

// The amounts are below one ruble, so only the end of the text differs. 1 and 21 share a form, as
// do 2, 33 and 44, but 11, 12 and 14 take the third form in spite of their last digit. The two
// digits in each ending also check the leading zero.
TEST(Rub, KopeckEndings) {
  struct Case {
    double amount;
    const char* ending;
  } cases[] = {{0.01, "01 копейка"}, {0.21, "21 копейка"}, {0.02, "02 копейки"}, {0.33, "33 копейки"},
               {0.44, "44 копейки"}, {0.05, "05 копеек"},  {0.10, "10 копеек"},  {0.11, "11 копеек"},
               {0.12, "12 копеек"},  {0.14, "14 копеек"},  {0.19, "19 копеек"},  {0.20, "20 копеек"}};
  for (const Case& c : cases) {
    std::string text = rub(c.amount);
    EXPECT_TRUE(text.ends_with(c.ending)) << c.amount << ": " << text;
  }
}

TEST(AmountsInWords, StoredLatinPExceptInBillions) {
  // Searched for in the raw result, before toUtf8, because in UTF-8 this letter is two bytes and
  // does not fit in one char.
  const char cyrillicEr = cp("р")[0];
  // тpиста тpидцать четыpе three times, and pубля.
  const std::string rubles = RUB(334334334);
  EXPECT_EQ(rubles.find(cyrillicEr), std::string::npos);
  // Each of the three 334 groups gives three of these letters and the ruble word one more: 3 * 3 +
  // 1 = 10. The words for million and thousand contain no er and add nothing.
  EXPECT_EQ(std::count(rubles.begin(), rubles.end(), 'p'), 10);
  // The billion words carry the Cyrillic er, the number words the Latin p.
  EXPECT_EQ(TENGE(3000000000), cp("Т") + "p" + cp("и миллиарда тенге 00 тиын"));
}

}  // namespace
}  // namespace quern
