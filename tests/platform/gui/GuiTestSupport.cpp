/*
 * Converts UTF-8 test literals into the kit's single-byte encoding through kit::fromUtf8.
 */
#include "tests/platform/gui/GuiTestSupport.h"

#include "platform/core/CodePage.h"

namespace guitest {

std::string cp(const char* utf8) { return kit::fromUtf8(utf8); }

}  // namespace guitest
