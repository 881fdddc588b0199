// qToolsDate: dates written through the library's format notation with
// Spanish names, their parts, month lengths, elapsed periods and adding days.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace qtools {

std::string YMD(kit::Date dDate);
std::string QDTOCH(kit::Date dDate);
std::string QSTRYMONTH(kit::Date dDate = kit::Date::today());
std::string QNMONTH(kit::Date dDate);
std::string QCMONTH(kit::Date dDate, bool lFill = false);
int QNYEAR(kit::Date dDate, bool lShort = false);
std::string QNTOCDAY(kit::Date dDate);
std::string QSTRDOW(kit::Date dDate);
// A month as a text, number, date or timestamp; any other kind shows the stop
// message "Tipo de Dato Inválido" and gives ten blanks.
std::string QSTRMONTH(const kit::Value& xMonth);

// A date (or YYYYMMDD text) through a format: dd day, DDD English weekday,
// mm Spanish month name, MM month digits, yy/yyyy year; for a text, < is
// dropped and, with lNumMonth, mm is the month's digits.
std::string QDTOSTR(const kit::Value& xDate, std::string_view cFormat = {}, bool lFill = false,
                    bool lNumMonth = false);

bool ISLEAPYEAR(kit::Date dDate);
int QDAYSOFMONTH(const kit::Value& xDate);
kit::Date LASTDAY(kit::Date dDate = kit::Date::today());
kit::Date QDT2D(std::string_view cText);
kit::Date QADDDAYS(kit::Date dDate, long nDays);
long QNELAPYEARS(kit::Date d1, kit::Date d2);
std::string QCELAPYEARS(kit::Date d1, kit::Date d2);
long QNELAPWEEKS(kit::Date d1, kit::Date d2);
std::string QCELAPWEEKS(kit::Date d1, kit::Date d2);
bool QISDATE(const kit::Value& xText);

// The weekday, 1 Sunday to 7 Saturday; 0 for the empty date.
int weekday(kit::Date dDate);

void registerDateRoutines();

}  // namespace qtools
