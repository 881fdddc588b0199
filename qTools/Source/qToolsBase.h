// qToolsBase: searches (QAT, QIN, __STRTOKEN), HEXTONUM, and thin operations
// on timestamps and maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace qtools {

std::size_t QAT(std::string_view cSearch, std::string_view cText, long nFirst = 0, long nLast = 0);
// Exact equality, unguarded: elements of another kind than the value raise.
bool QIN(const kit::Value& xValue, const kit::Value& aList, std::size_t* nPos = nullptr);
// Piece nPiece of the text cut at cDelim; cut at runs of blanks when the
// delimiter is empty. "" for a piece out of range.
std::string __STRTOKEN(std::string_view cText, long nPiece, std::string_view cDelim = {});
// Hexadecimal after leading spaces; 0 for anything else.
std::uint64_t HEXTONUM(std::string_view cText);

// Timestamps. Time formats: hh, mm, ss, fff (milliseconds), other
// characters literal; default "hh:mm:ss.fff".
kit::Timestamp DATETIME();
int HOUR(kit::Timestamp t);
int MINUTE(kit::Timestamp t);
std::string TTOS(kit::Timestamp t);  // YYYYMMDDhhmmssfff
kit::Timestamp STOT(std::string_view cText);
std::string TTOC(kit::Timestamp t, std::string_view cDateFormat = {}, std::string_view cTimeFormat = {});
kit::Timestamp CTOT(std::string_view cText, std::string_view cDateFormat = {},
                    std::string_view cTimeFormat = {});

// Maps.
std::size_t HGETPOS(const kit::Map& hMap, const kit::Value& xKey);
kit::Array HGETKEYS(const kit::Map& hMap);
kit::Array HGETVALUES(const kit::Map& hMap);
kit::Array HGETPAIRAT(const kit::Map& hMap, std::size_t nPos);
void HDEL(kit::Map hMap, const kit::Value& xKey);
kit::Map HCLONE(const kit::Map& hMap);
void HEVAL(const kit::Map& hMap, const kit::Closure& bBlock, std::size_t nFirst = 1,
           std::size_t nCount = 0);

void registerBaseRoutines();

}  // namespace qtools
