#include "qTools/Source/qToolsDate.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Eval.h"
#include "qTools/Source/qRoutineArgs.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qToolsString.h"

namespace qtools {
namespace {

constexpr const char* kMonths[] = {"Enero",  "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                   "Julio",  "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
constexpr const char* kWeekdays[] = {"Domingo", "Lunes",   "Martes", "Mi\xe9rcoles",
                                     "Jueves",  "Viernes", "Sabado"};
constexpr const char* kEnglishWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

std::string twoDigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

std::string monthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

int daysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

int weekday(kit::Date d) {
  if (d.empty()) return 0;
  // Julian day 0 was a Monday.
  return static_cast<int>(((d.julian + 1) % 7 + 7) % 7) + 1;
}

std::string YMD(kit::Date d) {
  if (d.empty()) return "0000-00-00";
  const std::string s = d.dtos();
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

std::string QDTOCH(kit::Date d) {
  const std::string s = d.dtos();
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

std::string QSTRYMONTH(kit::Date d) { return d.dtos().substr(0, 6); }

std::string QNMONTH(kit::Date d) { return d.dtos().substr(4, 2); }

std::string QCMONTH(kit::Date d, bool lFill) {
  int y, m, day;
  d.ymd(y, m, day);
  if (lFill) return twoDigits(m);
  return d.empty() ? " " : std::to_string(m);
}

int QNYEAR(kit::Date d, bool lShort) {
  int y, m, day;
  d.ymd(y, m, day);
  return lShort ? y % 100 : y;
}

std::string QNTOCDAY(kit::Date d) {
  int y, m, day;
  d.ymd(y, m, day);
  return std::to_string(day);
}

std::string QSTRDOW(kit::Date d) {
  const int w = weekday(d);
  return w ? kWeekdays[w - 1] : "";
}

std::string QSTRMONTH(const kit::Value& xMonth) {
  int month = 0;
  if (xMonth.isText()) {
    month = static_cast<int>(kit::VAL(xMonth.asText()).asNumber());
  } else if (xMonth.isNumber()) {
    month = static_cast<int>(xMonth.asNumber());
  } else if (xMonth.isDate() || xMonth.isTimestamp()) {
    const kit::Date d = xMonth.isDate() ? xMonth.asDate() : xMonth.asTimestamp().date();
    int y, day;
    d.ymd(y, month, day);
  } else {
    QSTOPMESSAGE("Tipo de Dato Inv\xe1lido", "qStrMonth");
    return std::string(10, ' ');
  }
  if (month < 1 || month > 12) return std::string(10, ' ');
  return kMonths[month - 1];
}

std::string QDTOSTR(const kit::Value& xDate, std::string_view cFormat, bool lFill, bool lNumMonth) {
  const bool isText = xDate.isText();
  if (xDate.isNil() || xDate.isEmpty() || (!isText && !xDate.isDate())) return std::string(8, ' ');
  std::string fmt = cFormat.empty() ? std::string("dd de mmmmmmmmmm de yyyy") : std::string(cFormat);

  struct Entry {
    std::string key;
    std::function<std::string(std::size_t run)> value;
  };
  std::vector<Entry> entries;
  if (!isText) {
    int y, m, d;
    const kit::Date date = xDate.asDate();
    date.ymd(y, m, d);
    const int w = weekday(date);
    entries = {
        {"dd", [d](std::size_t run) {
           std::string s = std::to_string(d);
           return s.size() < run ? std::string(run - s.size(), '0') + s : s;
         }},
        {"DDD", [w](std::size_t run) { return std::string(kEnglishWeekdays[w - 1]).substr(0, run); }},
        {"mm", [m](std::size_t run) { return monthName(m).substr(0, run); }},
        {"MM", [m](std::size_t) { return twoDigits(m); }},
        {"yy", [y](std::size_t run) {
           char buf[8];
           std::snprintf(buf, sizeof buf, "%04d", y);
           return run <= 2 ? std::string(buf + 2) : std::string(buf);
         }},
    };
  } else {
    std::string t = xDate.asText();
    if (t.size() < 8) t.resize(8, ' ');
    const int month = static_cast<int>(kit::VAL(t.substr(4, 2)).asNumber());
    entries = {
        {"<", [](std::size_t) { return std::string(); }},
        lNumMonth ? Entry{"mm", [t](std::size_t) { return t.substr(4, 2); }}
                  : Entry{"<", [](std::size_t) { return std::string(); }},
        {"dd", [t](std::size_t) { return t.substr(6, 2); }},
        {"mm", [month](std::size_t run) { return monthName(month).substr(0, run); }},
        {"yy", [t](std::size_t run) { return run <= 2 ? t.substr(2, 2) : t.substr(0, 4); }},
    };
  }
  for (const Entry& e : entries) {
    const std::size_t at = fmt.find(e.key);
    if (at == std::string::npos) continue;
    std::size_t run = 1;
    while (at + run < fmt.size() && fmt[at + run] == e.key[0]) ++run;
    const std::string runText = fmt.substr(at, run);
    std::string value = e.value(run);
    if (lFill && value.size() < run) value.append(run - value.size(), ' ');
    replaceAll(fmt, runText, value);
  }
  return fmt;
}

bool ISLEAPYEAR(kit::Date d) {
  int y, m, day;
  d.ymd(y, m, day);
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int QDAYSOFMONTH(const kit::Value& xDate) {
  const kit::Date d = xDate.isDate() && !xDate.asDate().empty() ? xDate.asDate() : kit::Date::today();
  int y, m, day;
  d.ymd(y, m, day);
  return daysIn(y, m);
}

kit::Date LASTDAY(kit::Date d) {
  if (d.empty()) return d;
  int y, m, day;
  d.ymd(y, m, day);
  const kit::Date next{d.julian + 45 - day};
  next.ymd(y, m, day);
  return kit::Date{next.julian - day};
}

kit::Date QDT2D(std::string_view cText) {
  std::string s;
  for (char c : cText.substr(0, 10))
    if (c != '-') s += c;
  return kit::Date::fromDtos(s);
}

kit::Date QADDDAYS(kit::Date d, long nDays) {
  if (d.empty()) return d;
  const long months = nDays / 30;
  const long rest = nDays - 30 * months;
  int y, m, day;
  d.ymd(y, m, day);
  // Whole years first, then at most one more turn of the year.
  long month = m + months;
  long year = y;
  if (month > 12 || month < 1) {
    const long shift = (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
    year += shift;
    month -= 12 * shift;
  }
  if (year < 1 || year > 9999) return {};
  const int last = daysIn(static_cast<int>(year), static_cast<int>(month));
  const kit::Date moved = kit::Date::fromYmd(static_cast<int>(year), static_cast<int>(month), std::min(day, last));
  return kit::Date{moved.julian + static_cast<std::int32_t>(rest)};
}

long QNELAPYEARS(kit::Date d1, kit::Date d2) {
  return static_cast<long>(std::trunc((d2.julian - d1.julian) / 365.25));
}

std::string QCELAPYEARS(kit::Date d1, kit::Date d2) { return std::to_string(QNELAPYEARS(d1, d2)); }

long QNELAPWEEKS(kit::Date d1, kit::Date d2) {
  const long days = d2.julian - d1.julian;
  const int w = (weekday(d1) + 5) % 7 + 1;  // Monday 1 ... Sunday 7
  return days / 7 + ((8 - w) >= days % 7 ? 1 : 2);
}

std::string QCELAPWEEKS(kit::Date d1, kit::Date d2) { return std::to_string(QNELAPWEEKS(d1, d2)); }

bool QISDATE(const kit::Value& xText) {
  if (!xText.isText()) return false;
  const std::string& s = xText.asText();
  const std::string& fmt = kit::dateFormat();
  if (s.size() != fmt.size()) return false;
  for (std::size_t i = 0; i < fmt.size(); ++i)
    if ((fmt[i] == 'd' || fmt[i] == 'm' || fmt[i] == 'y') && (s[i] < '0' || s[i] > '9')) return false;
  return !kit::parseDate(s, fmt).empty();
}


void registerDateRoutines() {
  using namespace args;
  using kit::registerRoutine;
  using kit::Value;
  registerRoutine("YMD", [](const Args& a) -> Value { return YMD(date(a, 0, "YMD")); });
  registerRoutine("QDTOCH", [](const Args& a) -> Value { return QDTOCH(date(a, 0, "QDTOCH")); });
  registerRoutine("QSTRYMONTH", [](const Args& a) -> Value { return QSTRYMONTH(date(a, 0, "QSTRYMONTH", kit::Date::today())); });
  registerRoutine("QNMONTH", [](const Args& a) -> Value { return QNMONTH(date(a, 0, "QNMONTH")); });
  registerRoutine("QCMONTH", [](const Args& a) -> Value { return QCMONTH(date(a, 0, "QCMONTH"), logical(a, 1, "QCMONTH", false)); });
  registerRoutine("QNYEAR", [](const Args& a) -> Value { return QNYEAR(date(a, 0, "QNYEAR"), logical(a, 1, "QNYEAR", false)); });
  registerRoutine("QNTOCDAY", [](const Args& a) -> Value { return QNTOCDAY(date(a, 0, "QNTOCDAY")); });
  registerRoutine("QSTRDOW", [](const Args& a) -> Value { return QSTRDOW(date(a, 0, "QSTRDOW")); });
  registerRoutine("QSTRMONTH", [](const Args& a) -> Value { return QSTRMONTH(at(a, 0)); });
  registerRoutine("QDTOSTR", [](const Args& a) -> Value {
    return QDTOSTR(at(a, 0), text(a, 1, "QDTOSTR"), logical(a, 2, "QDTOSTR", false), logical(a, 3, "QDTOSTR", false));
  });
  registerRoutine("ISLEAPYEAR", [](const Args& a) -> Value { return ISLEAPYEAR(date(a, 0, "ISLEAPYEAR")); });
  registerRoutine("QDAYSOFMONTH", [](const Args& a) -> Value { return QDAYSOFMONTH(at(a, 0)); });
  registerRoutine("LASTDAY", [](const Args& a) -> Value { return LASTDAY(date(a, 0, "LASTDAY", kit::Date::today())); });
  registerRoutine("QDT2D", [](const Args& a) -> Value { return QDT2D(text(a, 0, "QDT2D")); });
  registerRoutine("QADDDAYS", [](const Args& a) -> Value { return QADDDAYS(date(a, 0, "QADDDAYS"), number(a, 1, "QADDDAYS", 0)); });
  registerRoutine("QNELAPYEARS", [](const Args& a) -> Value { return QNELAPYEARS(date(a, 0, "QNELAPYEARS"), date(a, 1, "QNELAPYEARS")); });
  registerRoutine("QCELAPYEARS", [](const Args& a) -> Value { return QCELAPYEARS(date(a, 0, "QCELAPYEARS"), date(a, 1, "QCELAPYEARS")); });
  registerRoutine("QNELAPWEEKS", [](const Args& a) -> Value { return QNELAPWEEKS(date(a, 0, "QNELAPWEEKS"), date(a, 1, "QNELAPWEEKS")); });
  registerRoutine("QCELAPWEEKS", [](const Args& a) -> Value { return QCELAPWEEKS(date(a, 0, "QCELAPWEEKS"), date(a, 1, "QCELAPWEEKS")); });
  registerRoutine("QISDATE", [](const Args& a) -> Value { return QISDATE(at(a, 0)); });
  // Dates written in expressions.
  registerRoutine("STOD", [](const Args& a) -> Value { return kit::Date::fromDtos(text(a, 0, "STOD")); });
  registerRoutine("DATE", [](const Args&) -> Value { return kit::Date::today(); });
  registerRoutine("CTOD", [](const Args& a) -> Value { return kit::parseDate(text(a, 0, "CTOD")); });
}

}  // namespace qtools
