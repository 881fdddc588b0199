// Numbers through picture templates such as "999,999,999.999": digit
// positions ('9' and '#') filled from the right, a comma between digit groups
// only where a digit stands to its left, a single 0 before the point for
// values between -1 and 1, the minus sign just left of the first digit, and
// rounding half away from zero on the decimal value as written (so 2.675
// shows 2.68). A value too wide for the template shows as asterisks.
#pragma once

#include <string>
#include <string_view>

namespace kit {

std::string formatPicture(double value, std::string_view picture);

// The decimal text of value rounded half away from zero to `decimals`
// places, read at 15 significant digits so that binary noise (2.6749999...)
// does not decide the rounding. No sign for zero.
std::string roundedDecimal(double value, int decimals);

}  // namespace kit
