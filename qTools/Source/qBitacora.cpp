#include "qTools/Source/qBitacora.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/AppData.h"
#include "platform/core/Error.h"
#include "platform/core/Os.h"
#include "platform/core/Path.h"
#include "platform/core/TextFile.h"
#include "qTools/Source/qToolsArray.h"
#include "qTools/Source/qToolsDisk.h"

namespace qtools {
namespace {

std::string usersFolder() {
  std::string dir;
  kit::guarded([&] {
    if (kit::AppData().IsData("DIR_Usuarios")) {
      const kit::Value& v = kit::AppData().get("DIR_Usuarios");
      if (v.isText()) dir = v.asText();
    }
  });
  return dir;
}

}  // namespace

qBitacora::qBitacora(const std::string& name) { New(name); }

std::shared_ptr<qBitacora> QBITACORA(const std::string& name) {
  return std::make_shared<qBitacora>(name);
}

qBitacora& qBitacora::New(const std::string& name) {
  int y = 0, m = 0, d = 0;
  kit::Date::today().ymd(y, m, d);
  char date[32];
  std::snprintf(date, sizeof date, "(%04d-%02d-%02d)", y, m, d);
  cFileLog = name + date + ".txt";
  cDir = usersFolder() + "Bitacoras" + kit::kPathSeparator;
  QMAKETREEDIR(cDir);
  std::error_code ec;
  if (!std::filesystem::exists(kit::os::fsPath(path()), ec)) Reset();
  return *this;
}

void qBitacora::Reset() {
  const kit::Timestamp now = kit::Timestamp::now();
  int y = 0, m = 0, d = 0;
  now.date().ymd(y, m, d);
  char date[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", m, d, y % 100);
  // "Bitácora: " in the single-byte code page: the á is the byte 0xE1.
  const std::string line = std::string("Bit\xE1" "cora: ") + date + "-" + kit::formatTime(now.millis) + "\r\n";
  kit::guarded([&] { kit::writeWholeFile(path(), line); });
}

void qBitacora::Action(const kit::Value& entry) {
  const std::string line = kit::formatTime(kit::Timestamp::now().millis) + ": " + QARRAY2LIST(logItems(entry)) + "\r\n";
  // Nothing is reported.
  kit::guarded([&] { appendLogLine(path(), line); });
}

}  // namespace qtools
