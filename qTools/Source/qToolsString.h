// qToolsString: text operations of the library (pieces, ends, delimited
// regions, case, markup, escapes, the regular-expression test, text to map),
// numbers to text (QSTR, QTRANSFORM), base64 and digit texts.
//
// Texts are Windows-1252 bytes; positions are 1-based.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace qtools {

// Pieces and ends.
std::string QTOKEN(std::string_view cText, std::string_view cDelim = ";", long nPiece = 1,
                   bool lTrim = false);
std::string QSTRNORIGHT(std::string_view cText, long nCount = 1);
std::string QRIGHTCHAR(std::string_view cText, long nOffset = 1, long nLen = 1);
std::string QSTRNOBORDERS(std::string_view cText, long nLeft = 1);
std::string QSTRNOBORDERS(std::string_view cText, long nLeft, long nRight);
std::string QSTRDIV(std::string_view cText, long nWidth = 64, std::string_view cDivider = "\r\n");
std::string QRSUBDIR(std::string_view cPath);
std::string QSTRDEL(std::string_view cText, std::string_view cPrefix, long nStart = 1);
// Replaces until the searched text is gone; a replacement that holds the
// searched text is applied once (repeating it would never end).
// Every occurrence of `from` in s replaced by `to`, left to right; a
// replacement's own text is not searched again. An empty `from` changes
// nothing.
void replaceAll(std::string& s, std::string_view from, std::string_view to);

std::string QSTRTRAN(std::string_view cText, std::string_view cSearch, std::string_view cReplace);

// Delimited regions.
std::string QSTRDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose,
                          bool lInclude = true);
std::string QSTRDELDELIMITED(std::string_view cOpen, std::string_view cText, std::string_view cClose);
std::string QSTRTRANDELIMITED(std::string_view cOpen, std::string_view cText,
                              std::string_view cReplace, std::string_view cClose);

// Words, case and small tests.
std::string QUPLOWERSTR(std::string_view cText, std::string_view cSeparators = " ");
std::string QUPPERPOS(std::string_view cText, long nPos);
std::string QTF(bool lValue);
bool QISCHAR(std::string_view cText);
std::size_t QLEN(const kit::Value& xValue);
kit::Value QVAL(std::string_view cText);
bool QREGEX(std::string_view cPattern, std::string_view cText, bool lCaseSensitive = true);
bool COMPARECHARCRC(const kit::Value& x1, const kit::Value& x2);
std::string QSTRRANDOM(long nLen = 1);
char upperChar(char c);  // Windows-1252
char lowerChar(char c);

// Markup and escapes.
std::string QSTRDELBLANKLINE(std::string_view cText, std::string_view cSeparators = "\r\n",
                             bool lLineBreak = false);
std::string STRDECODEESCAPE(std::string_view cText);
std::string QDECODEESC2HTML(std::string_view cMessage);
// JSON object notation to a map, read as literals only: maps, arrays, texts
// and numbers. Anything else raises kit::Error (EG_SYNTAX).
kit::Value STRTOHASHARRAY(std::string_view cText);

// Numbers to text.
// nWidth/nDecimals NIL when absent. A first argument that is neither a
// number nor a text raises kit::Error.
std::string QSTR(const kit::Value& xNumber, const kit::Value& nWidth = {},
                 const kit::Value& nDecimals = {}, bool lTrim = false, bool lZero = false);
std::string QRZERO(std::string_view cText);
kit::Value QTRANSFORM(const kit::Value& xValue, const kit::Value& cPicture = {});
std::size_t QPICSCRLLNUM(std::string_view cPicture, std::string_view cCode);

// Base64 (RFC 4648) and digit texts.
std::string HB_BASE64ENCODE(std::string_view cText);
std::string HB_BASE64DECODE(std::string_view cText);
std::string QSTR2BASE64(std::string_view cText);
std::string QBASE64TOSTR(std::string_view cText);
std::string QSTRTOBIN(std::string_view cText);
std::string QCHARTOBIN(std::string_view cText);
std::string QSTR2ASCII(std::string_view cText);

void registerStringRoutines();

}  // namespace qtools
