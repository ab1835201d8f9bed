/*
 * Tests locale data, Russian plural choice, term lookup with typed parameters, and number and date
 * formatting. The shared case table covers the JSON boundary, while the typed checks here cover
 * extremes and tables that JSON shows poorly.
 */
#include "kavrol/text/locale.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"
#include "kavrol/text/format.hpp"
#include "kavrol/text/glossary.hpp"

namespace kavrol {
namespace {

// Terms, languages and every formatting function through the JSON boundary.
TEST(Locale, SharedCaseTable) { test::runCaseTable("locale.json", 150); }

TEST(Locale, LanguageData) {
  EXPECT_EQ(localeMeta(Locale::Uz).name, "Oʻzbekcha");
  EXPECT_EQ(localeMeta(Locale::Uz).htmlLang, "uz-Latn");
  // Russian groups digits with a no-break space, English with a comma.
  EXPECT_EQ(localeMeta(Locale::Ru).group, "\u00A0");
  EXPECT_EQ(localeMeta(Locale::En).group, ",");
  for (Locale l : LOCALES) {
    for (auto day : localeMeta(l).weekdays) EXPECT_FALSE(day.empty());
    for (auto month : localeMeta(l).months) EXPECT_FALSE(month.empty());
  }
  // Index 6 of the short Russian weekdays is Sunday, and months are zero-based, so 8 is September.
  EXPECT_EQ(localeMeta(Locale::Ru).weekdaysShort[6], "Вс");
  EXPECT_EQ(localeMeta(Locale::En).months[8], "September");
}

TEST(Locale, RussianPluralsOverARange) {
  struct Case {
    double n;
    PluralCategory want;
  };
  const Case cases[] = {{0, PluralCategory::Many},   {1, PluralCategory::One},   {2, PluralCategory::Few},
                        {4, PluralCategory::Few},    {5, PluralCategory::Many},  {11, PluralCategory::Many},
                        {12, PluralCategory::Many},  {14, PluralCategory::Many}, {21, PluralCategory::One},
                        {22, PluralCategory::Few},   {101, PluralCategory::One}, {111, PluralCategory::Many},
                        {1001, PluralCategory::One}, {-21, PluralCategory::One}, {0.5, PluralCategory::Other}};
  // One for numbers ending in 1 except 11; Few for endings 2 to 4 except 12 to 14; Many otherwise.
  // The sign is ignored, and a fraction is Other.
  for (const auto& c : cases) EXPECT_EQ(pluralCategory(c.n, Locale::Ru), c.want) << c.n;
}

TEST(Locale, TermsWithTypedParameters) {
  EXPECT_EQ(t("perPersonLine", Locale::Ru, {{"n", TermParam::of(4)}}), "На каждого (4\u00A0чел.)");
  EXPECT_EQ(t("checkN", Locale::Uz, {{"n", TermParam::of(2)}}), "2-chek");
  // checkN needs n, so calling it without parameters throws RuleError.
  EXPECT_THROW(t("checkN", Locale::Uz), RuleError);
  // Extra parameters are harmless.
  EXPECT_EQ(t("total", Locale::En, {{"n", TermParam::of(2)}}), "Total");
}

TEST(Format, ExtremeAmountsDoNotOverflow) {
  // The amount is in hundredths, so INT64_MIN prints its full magnitude, with the last two digits
  // as the fraction and a U+2212 minus sign.
  EXPECT_EQ(formatAmount(INT64_MIN, Locale::En), "−92,233,720,368,547,758.08");
  EXPECT_EQ(formatMoneyTiny(INT64_MAX, Locale::En), "92233720368.5m");
  EXPECT_EQ(formatMoneyCompact(INT64_MIN, Locale::En), "−92,233,720.37B\u00A0UZS");
}

TEST(Format, DatesAcrossCenturies) {
  // weekdayOf counts from Monday as 0, so Saturday is 5 and Thursday is 3.
  EXPECT_EQ(weekdayOf({2000, 1, 1}), 5);  // Saturday
  EXPECT_EQ(weekdayOf({1970, 1, 1}), 3);  // Thursday
  // Millisecond -1 falls on the day before the epoch; it is not rounded toward it.
  EXPECT_EQ(civilDateOfMillis(-1), (CivilDate{1969, 12, 31}));
  EXPECT_EQ(civilDateOfMillis(951782400000), (CivilDate{2000, 2, 29}));
  // Only real dates with two-digit month and day are read.
  EXPECT_FALSE(parseCivilDate("2023-02-29"));
  EXPECT_TRUE(parseCivilDate("2024-02-29"));
  EXPECT_FALSE(parseCivilDate("2024-2-29"));
}

}  // namespace
}  // namespace kavrol
