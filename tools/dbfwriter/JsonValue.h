// A small JSON reader for rows given as JSON lines.
#pragma once

#include <string_view>

#include "platform/core/Value.h"

namespace dbfw {

// Objects become kit::Map (text keys, in order), arrays kit::Array, strings
// texts (UTF-8 as written), numbers numbers (with the decimals written),
// true/false logicals and null NIL. Raises kit::Error on malformed text.
kit::Value parseJson(std::string_view text);

}  // namespace dbfw
