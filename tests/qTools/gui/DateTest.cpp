// Dates, timestamps and map helpers.
#include <gtest/gtest.h>

#include "platform/gui/Application.h"
#include "platform/core/Error.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Modal.h"
#include "qTools/Source/qMessage.h"
#include "qTools/Source/qMiscellaneous.h"
#include "platform/core/Eval.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsDate.h"

using namespace qtools;
using kit::Date;
using kit::Value;

namespace {
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }
}  // namespace

// The empty Date gives zeros in YMD, blanks shaped like the date in QDTOCH and two blanks as a
// month; QNYEAR with true keeps two digits, and QNTOCDAY has no leading zero.
TEST(DateTexts, YmdDtochMonthsYearsDays) {
  const Date d = ymd(2024, 3, 5);
  EXPECT_EQ(YMD(d), "2024-03-05");
  EXPECT_EQ(YMD(Date()), "0000-00-00");
  EXPECT_EQ(QDTOCH(d), "2024-03-05");
  EXPECT_EQ(QDTOCH(Date()), "    -  -  ");
  EXPECT_EQ(QSTRYMONTH(d), "202403");
  EXPECT_EQ(QNMONTH(d), "03");
  EXPECT_EQ(QNMONTH(Date()), "  ");
  EXPECT_EQ(QNYEAR(d), 2024);
  EXPECT_EQ(QNYEAR(d, true), 24);
  EXPECT_EQ(QNTOCDAY(d), "5");
  EXPECT_EQ(QNTOCDAY(ymd(2024, 3, 17)), "17");
}

// With the fill flag the month is two digits, and an empty date gives "00"; without it, one blank.
TEST(QCMonth, FillFlagAndEmptyDate) {
  EXPECT_EQ(QCMONTH(ymd(2024, 3, 5)), "3");
  EXPECT_EQ(QCMONTH(ymd(2024, 3, 5), true), "03");
  EXPECT_EQ(QCMONTH(Date()), " ");
  EXPECT_EQ(QCMONTH(Date(), true), "00");
}

TEST(Names, WeekdaysAndMonths) {
  const struct {
    Date date;
    const char* dow;
  } days[] = {{ymd(2024, 3, 3), "Domingo"},  {ymd(2024, 3, 4), "Lunes"}, {ymd(2024, 3, 6), "Mi\xe9rcoles"},
              {ymd(2024, 3, 9), "Sabado"}, {ymd(1900, 1, 1), "Lunes"}};
  // The 1900 case checks a weekday well before the other dates.
  for (const auto& c : days) EXPECT_EQ(QSTRDOW(c.date), c.dow) << c.date.dtos();
  // The month can come as a number, a numeric text, a date or a timestamp.
  EXPECT_EQ(QSTRMONTH(Value(3)), "Marzo");
  EXPECT_EQ(QSTRMONTH(Value("12")), "Diciembre");
  EXPECT_EQ(QSTRMONTH(Value(ymd(2024, 9, 1))), "Septiembre");
  EXPECT_EQ(QSTRMONTH(Value(kit::Timestamp{ymd(2024, 1, 1).julian, 5})), "Enero");
  // Ten blanks is the width of the longest name, "Septiembre", given for an empty date or month 0.
  EXPECT_EQ(QSTRMONTH(Value(Date())), std::string(10, ' '));
  EXPECT_EQ(QSTRMONTH(Value("0")), std::string(10, ' '));
}

// An empty format gives the long form, and fill pads the month name to ten characters: "Marzo"
// plus five blanks, then the separating blank.
TEST(QDtoStr, FormatsAndReplacementTables) {
  const Date d = ymd(2024, 3, 5);
  const struct {
    Value date;
    const char* format;
    bool fill, numMonth;
    const char* want;
  } cases[] = {
      {d, "", false, false, "05 de Marzo de 2024"},
      {d, "", true, false, "05 de Marzo      de 2024"},
      {d, "dd/MM/yy", false, false, "05/03/24"},
      {d, "DDD dd", false, false, "Tue 05"},
      {d, "dd/dd", false, false, "05/05"},
      {d, "dddd", false, false, "0005"},
      {d, "mmm yyyy", false, false, "Mar 2024"},
      {Date(), "dd/mm/yyyy", false, false, "        "},
      {Date(), "", true, false, "        "},
      {"20240305", "dd-mm-yyyy", false, true, "05-03-2024"},
      {"20240305", "dd mmmmm yy", false, false, "05 Marzo 24"},
      {"20240305", "<dd>", false, false, "05>"},
      {"        ", "dd", false, false, "        "},
  };
  // dd, mm or MM, yy and yyyy are replaced wherever they stand, so "dddd" is two days, "0005"; DDD
  // and mmm give three-letter names and mmmmm the full month; an empty date gives eight blanks
  // whatever the format, and text dates use the yyyymmdd form.
  for (const auto& c : cases) EXPECT_EQ(QDTOSTR(c.date, c.format, c.fill, c.numMonth), c.want) << c.format;
}

TEST(Calendar, LeapYearsMonthLengthsLastDay) {
  // Century years are leap only when divisible by 400, so 1900 is not and 2000 is.
  EXPECT_FALSE(ISLEAPYEAR(ymd(1900, 6, 1)));
  EXPECT_TRUE(ISLEAPYEAR(ymd(2000, 6, 1)));
  EXPECT_TRUE(ISLEAPYEAR(ymd(2024, 6, 1)));
  EXPECT_FALSE(ISLEAPYEAR(ymd(2023, 6, 1)));
  const struct {
    Date date;
    int days;
    Date last;
  } cases[] = {
      {ymd(2024, 2, 10), 29, ymd(2024, 2, 29)}, {ymd(2023, 2, 15), 28, ymd(2023, 2, 28)},
      {ymd(2024, 1, 31), 31, ymd(2024, 1, 31)}, {ymd(2024, 4, 1), 30, ymd(2024, 4, 30)},
      {ymd(2024, 12, 31), 31, ymd(2024, 12, 31)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QDAYSOFMONTH(c.date), c.days) << c.date.dtos();
    // LASTDAY keeps the month and year and moves to its last day.
    EXPECT_EQ(LASTDAY(c.date), c.last) << c.date.dtos();
  }
}

// Whole blocks of 30 days advance whole calendar months and the rest are added as days: 65 days
// from 2024-11-15 is two months to 2025-01-15 plus five days, 2025-01-20. A day the month lacks
// falls back to its end, so January 31 plus 30 lands on February 29.
TEST(QAddDays, BlocksOfThirtyAreMonths) {
  const struct {
    Date from;
    long days;
    Date want;
  } cases[] = {
      {ymd(2024, 1, 31), 30, ymd(2024, 2, 29)},
      {ymd(2024, 11, 15), 65, ymd(2025, 1, 20)},
      {ymd(2024, 3, 10), 5, ymd(2024, 3, 15)},
      {ymd(2024, 12, 31), 360, ymd(2025, 12, 31)},
  };
  for (const auto& c : cases) EXPECT_EQ(QADDDAYS(c.from, c.days), c.want) << c.from.dtos() << "+" << c.days;
}

TEST(Elapsed, YearsAndWeeks) {
  // The count is whole weeks plus one: six days apart gives 1, seven gives 2.
  EXPECT_EQ(QNELAPWEEKS(ymd(2024, 3, 4), ymd(2024, 3, 10)), 1);
  EXPECT_EQ(QNELAPWEEKS(ymd(2024, 3, 4), ymd(2024, 3, 11)), 2);
  EXPECT_EQ(QCELAPWEEKS(ymd(2024, 3, 4), ymd(2024, 3, 11)), "2");
  // A day short of the anniversary does not make the 24th year.
  EXPECT_EQ(QNELAPYEARS(ymd(2000, 3, 1), ymd(2024, 2, 29)), 23);
  EXPECT_EQ(QCELAPYEARS(ymd(2000, 3, 1), ymd(2024, 3, 1)), "24");
}

TEST(QDt2D, LeadingDateOfAText) {
  // Only the leading yyyy-mm-dd is read; an impossible month or text that is not a date gives the
  // empty Date.
  EXPECT_EQ(QDT2D("2024-03-05 10:11:12"), ymd(2024, 3, 5));
  EXPECT_EQ(QDT2D("2024-13-05"), Date());
  EXPECT_EQ(QDT2D("x"), Date());
}

// Only a real calendar date in exactly the current format passes: both day digits, no extra blank,
// no letters, and a text value, so a number fails.
TEST(QIsDate, AgainstTheCurrentFormat) {
  kit::setDateFormat("dd/mm/yyyy");
  const struct {
    Value text;
    bool want;
  } cases[] = {
      {"31/02/2024", false}, {"29/02/2024", true}, {"29/02/2023", false}, {"1/02/2024", false},
      {"01/02/2024 ", false}, {"0a/02/2024", false}, {Value(5), false},    {"  /  /    ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(QISDATE(c.text), c.want) << kit::TOSTRING(c.text);
}

TEST(Timestamps, TextFormsRoundTrip) {
  kit::setDateFormat("dd/mm/yyyy");
  // Milliseconds since midnight: ((13 * 60 + 7) * 60 + 9) * 1000 + 42 = 47229042 for 13:07:09.042.
  const kit::Timestamp t{ymd(2024, 3, 5).julian, ((13 * 60 + 7) * 60 + 9) * 1000 + 42};
  EXPECT_EQ(HOUR(t), 13);
  EXPECT_EQ(MINUTE(t), 7);
  // Seventeen digits: date, time and three digits of milliseconds.
  EXPECT_EQ(TTOS(t), "20240305130709042");
  EXPECT_EQ(STOT("20240305130709042"), t);
  EXPECT_EQ(TTOC(t), "05/03/2024 13:07:09.042");
  EXPECT_EQ(TTOC(t, "yyyy-mm-dd", "hh:mm"), "2024-03-05 13:07");
  EXPECT_EQ(CTOT("05/03/2024 13:07:09.042"), t);
  // With no seconds in the time format, the result has whole minutes.
  EXPECT_EQ(CTOT("2024-03-05 13:07", "yyyy-mm-dd", "hh:mm"), (kit::Timestamp{t.julian, (13 * 60 + 7) * 60000}));
  // Unreadable text or a too-short digit string gives the empty Timestamp.
  EXPECT_EQ(CTOT("garbage"), kit::Timestamp{});
  EXPECT_EQ(STOT("2024"), kit::Timestamp{});
  EXPECT_NE(DATETIME().julian, 0);
}

// A damaged T field can hold a day or more, or a negative count: the hour is
// still 0 to 23, the one the time texts show.
TEST(Timestamps, HourAndMinuteOfADamagedFieldStayInTheDay) {
  // Out-of-day counts wrap by a day: 86400000 is midnight again, 25:30 reads as 1:30, -1 as 23:59
  // and -61 minutes as 22:59.
  struct Case {
    std::int32_t millis;
    int hour, minute;
  } const cases[] = {
      {0, 0, 0},
      {86'399'999, 23, 59},
      {86'400'000, 0, 0},
      {(25 * 60 + 30) * 60'000, 1, 30},
      {-1, 23, 59},
      {-60'000 * 61, 22, 59},
  };
  for (const auto& c : cases) {
    const kit::Timestamp t{ymd(2024, 3, 5).julian, c.millis};
    EXPECT_EQ(HOUR(t), c.hour) << c.millis;
    EXPECT_EQ(MINUTE(t), c.minute) << c.millis;
    // TTOC's time part must match kit::formatTime on the same raw count, so both treat a damaged
    // field alike.
    EXPECT_EQ(TTOC(t, "yyyy-mm-dd", "hh:mm").substr(11), kit::formatTime(c.millis, "hh:mm")) << c.millis;
  }
}

TEST(Maps, PositionsKeysPairsCloneAndEval) {
  kit::Map m;
  m.set("uno", 1);
  m.set("dos", 2);
  m.set(3, "tres");
  // Positions follow insertion order and count from 1; a missing key gives 0.
  EXPECT_EQ(HGETPOS(m, "dos"), 2u);
  EXPECT_EQ(HGETPOS(m, "cuatro"), 0u);
  // Keys need not be texts: the third key is the number 3.
  EXPECT_EQ(HGETKEYS(m)[3].asNumber(), 3);
  EXPECT_EQ(HGETVALUES(m)[1].asNumber(), 1);
  const kit::Array pair = HGETPAIRAT(m, 3);
  EXPECT_EQ(pair[1].asNumber(), 3);
  EXPECT_EQ(pair[2].asText(), "tres");
  // A position past the last pair raises.
  EXPECT_THROW(HGETPAIRAT(m, 9), kit::Error);
  // The clone is separate: deleting from m leaves it at three pairs.
  const kit::Map copy = HCLONE(m);
  HDEL(m, "uno");
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(copy.size(), 3u);
  kit::Array seen;
  kit::Closure block;
  block.fn = std::make_shared<std::function<Value(const std::vector<Value>&)>>(
      [&](const std::vector<Value>& a) {
        seen.append(kit::TOSTRING(a[0]) + "=" + kit::TOSTRING(a[1]) + "@" + kit::TOSTRING(a[2]));
        return Value();
      });
  // The block receives key, value and position; starting at 2 with count 1 visits only the second
  // pair, and starting at 3 with no count runs to the end.
  HEVAL(copy, block, 2, 1);
  HEVAL(copy, block, 3);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].asText(), "dos=2@2");
  EXPECT_EQ(seen[2].asText(), "3=tres@3");
}

// A value of a kind QSTRMONTH cannot read goes through the installed stop-message handler, which
// here shows a modal box.
TEST(QStrMonth, AnotherKindShowsTheStopMessageThenTenBlanks) {
  kit::Application();
  // As a program with windows installs it at start-up.
  qtools::QSETSTOPMESSAGE([](const std::string& text, const std::string& title) { qtools::QMSGSTOP(text, title); });
  std::vector<std::string> seen;
  // The watch records the caption and text of each modal box and answers it with Return, so the
  // test does not wait for input.
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    seen.push_back(d.caption() + "|" + d.text());
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_EQ(QSTRMONTH(Value(true)), std::string(10, ' '));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].substr(0, seen[0].find("\r\n")), "qStrMonth|Tipo de Dato Inv\xe1lido");
  // The handler is removed so later tests get no message boxes.
  qtools::QSETSTOPMESSAGE(nullptr);
}
