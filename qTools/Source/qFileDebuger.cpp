#include "qFileDebuger.h"

#include <filesystem>
#include <system_error>

#include "AppPaths.h"
#include "TextFile.h"
#include "qToolsArray.h"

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
  kit::Array values;
  if (c.isNil())
    values = kit::Array{"-----"};
  else if (c.isArray())
    values = c.asArray();
  else
    values = kit::Array{c};
  const std::string line = QARRAY2LIST(values);

  const std::string& file = currentLog();
  auto old = kit::readWholeFile(file);
  if (!old) {
    // Only a file that is not there reads as empty; one that cannot be read
    // must not be replaced by this single line.
    std::error_code ec;
    if (std::filesystem::exists(file, ec) || ec) return;
    old.emplace();
  }
  kit::writeWholeFile(file, *old + line + "\r\n");
}

}  // namespace qtools
