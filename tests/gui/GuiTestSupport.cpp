#include "GuiTestSupport.h"

#include "CodePage.h"

namespace guitest {

std::string cp(const char* utf8) { return kit::fromUtf8(utf8); }

}  // namespace guitest
