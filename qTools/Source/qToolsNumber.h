// qToolsNumber: numbers through pictures, truncation and bankers' style
// rounding, digit tests, hexadecimal, and amounts in Spanish words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace qtools {

std::string QNUM2SRT(const kit::Value& nNumber, std::string_view cPicture = "999,999.99");
std::string QGETNUMPICTURE(const kit::Value& xValue);
kit::Value QNUMDEC(const kit::Value& xNumber, long nWidth = 18, long nDecimals = 2);
int QDEC(const kit::Value& xNumber);
bool QCHARISNUMBER(std::string_view cText);
bool ISINTEGER(std::string_view cText);
bool ISREALNUMBER(std::string_view cText);
bool QISNUMBER(std::string_view cText);
double QHEX2DEC(std::string_view cText);
kit::Value QROUNDBANK(const kit::Value& nNumber, long nDecimals = 0);
// The amount in Spanish words, "( ... pesos cc/100 m.n. )"; currency "D"
// writes US dollars.
std::string QNTOSTR(double nAmount, std::string_view cCurrency = "P");
// Bytes from pairs of hexadecimal digits; "" (and a debug line) for an odd length.
std::string QHEX2ASCII(std::string_view cHex);
std::string QHEX2BASE64(std::string_view cHex);

void registerNumberRoutines();

}  // namespace qtools
