// Numbers through picture templates such as "999,999,999.999": digit
// positions ('9' and '#') filled from the right, a comma between digit groups
// only where a digit stands to its left, a single 0 before the point for
// values between -1 and 1, the minus sign just left of the first digit, and
// rounding half away from zero on the decimal value as written (so 2.675
// shows 2.68). A value too wide for the template shows as asterisks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kit {

// A number through a template of '9' and '#' positions alone (no function
// codes): the lookup's path, kept lean.
std::string formatPicture(double value, std::string_view picture);

// Any value through a picture: function codes first ("@" up to a blank),
// then the template.
//   numbers: '*' and '$' positions show themselves where no digit reaches
//     them; @B left-aligned, @C " CR" after a positive, @X " DB" after a
//     negative (written without its sign), @( a negative between
//     parentheses, @Z blanks for zero, @E point and comma swapped, @L
//     leading zeros; without a template the number's standard width (ten
//     whole positions, its own decimals).
//   texts: template A N X 9 # L Y copy a character, ! copies it upper-case,
//     any other character is written in its place (with @R inserted
//     instead); @! upper-cases the whole text.
//   dates: the current date format; @E day/month/year.
//   logicals: "T"/"F", "Y"/"N" with a template starting with Y.
// @S<n> and @D are accepted and change nothing here. Other kinds give "".
std::string TRANSFORM(const Value& value, std::string_view picture);

// The decimal text of value rounded half away from zero to `decimals`
// places, read at 15 significant digits so that binary noise (2.6749999...)
// does not decide the rounding. No sign for zero.
std::string roundedDecimal(double value, int decimals);

// The same rounding as a whole count of the last decimal place (2.675 at 2
// decimals is 268): what a picture shows, as a number. None when the value
// is not finite or the count passes 18 digits.
std::optional<long long> roundedUnits(double value, int decimals);

}  // namespace kit
