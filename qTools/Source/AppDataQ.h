// The library's settings class: the kit's settings object plus the members
// the library itself reads.
#pragma once

#include "platform/core/AppData.h"

namespace qtools {

class QAppData : public kit::XAppData {
 public:
  QAppData();
  std::string className() const override { return "QAPPDATA"; }
};

}  // namespace qtools
