#include "qTools/Source/qFileDebuger.h"

#include "platform/core/AppPaths.h"
#include "platform/core/TextFile.h"
#include "qTools/Source/qToolsArray.h"
#include "qTools/Source/qToolsDisk.h"

namespace qtools {
namespace {

std::string& currentLog() {
  static std::string file;  // unset until the first call
  return file;
}

std::string defaultLog() { return kit::executableDir() + "bitacora.txt"; }

}  // namespace

std::string QFILELOGDEBUG(const kit::Value& cFileLog, const kit::Value& lReset) {
  currentLog() = cFileLog.isText() ? cFileLog.asText() : defaultLog();
  if (lReset.isLogical() && lReset.asLogical()) kit::writeWholeFile(currentLog(), "");
  return currentLog();
}

void QLOGDEBUG(const kit::Value& c) {
  if (currentLog().empty()) currentLog() = defaultLog();
  appendLogLine(currentLog(), QARRAY2LIST(logItems(c)) + "\r\n");
}

}  // namespace qtools
