// GS1 bar codes as scanners send them, without tables or windows.
//
// The same article code reaches the kiosk spelled in more than one way: a
// scanner set to send UPC-A gives 12 digits where the catalogue holds the
// EAN-13 with a leading 0 (or the other way round), a UPC-E symbol comes as
// its 8 printed digits or expanded, an EAN-8 may be stored padded with zeros
// to 13. All of these are one GTIN: the digits with leading zeros added to 14
// positions name the same item, and the check digit does not change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel::barcode {

// Whether every character is a digit 0 to 9 (false for the empty text).
bool AllDigits(std::string_view text);

// The GS1 check digit ('0' to '9') of the data digits of any GS1 code
// (weights 3 and 1 from the right). The text must be all digits.
char CheckDigit(std::string_view dataDigits);

// Whether the code is an EAN-8, UPC-A, EAN-13 or GTIN-14 (8, 12, 13 or 14
// digits) whose last digit is its check digit.
bool IsValidGtin(std::string_view code);

// The UPC-A (12 digits) that an 8-digit UPC-E stands for, by the published
// expansion of the number system 0 or 1 codes; nullopt when the code is not
// a UPC-E with the expanded code's check digit as its last digit.
std::optional<std::string> ExpandUpcE(std::string_view upcE);

// The UPC-E spellings of a UPC-A (usually none, at most two; each expands
// back to the UPC-A).
std::vector<std::string> CompressUpcA(std::string_view upcA);

// The other spellings of a valid GS1 code, the code itself left out: its
// GTIN written in 13, 12, 8 and 14 digits where the dropped digits are
// zeros, and the UPC-E of its UPC-A; an 8-digit code that is both a valid
// EAN-8 and a valid UPC-E gives the spellings of both. Every spelling has a
// valid check digit. A code that is not a valid GS1 code (letters, another
// length, a wrong check digit) has none: it is never altered.
std::vector<std::string> OtherSpellings(std::string_view code);

// The check digit of a 4- or 5-digit price or weight on a scale label (the
// GS1 price verifier digit); nullopt for another length or non-digits.
std::optional<char> PriceCheckDigit(std::string_view digits);

}  // namespace quorel::barcode
