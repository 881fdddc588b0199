// JSON strings for the tools' output.
#pragma once

#include <string>
#include <string_view>

namespace toolsupport {

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped.
std::string jsonString(std::string_view utf8);

}  // namespace toolsupport
