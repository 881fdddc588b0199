#include "qTools/Source/AppDataQ.h"

namespace qtools {

QAppData::QAppData() {
  // User records are written in the "3.3" layout unless the settings say not.
  declare("USERS_Version3", true);
}

}  // namespace qtools
