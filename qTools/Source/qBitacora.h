// qBitacora: a user's activity log of the day, a text file in the folder
// Bitacoras beside the user files.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace qtools {

class qBitacora {
 public:
  // New: the log of that name for today; starts the file when it is missing.
  explicit qBitacora(const std::string& name = "Bitacora.txt");
  qBitacora& New(const std::string& name = "Bitacora.txt");

  std::string cFileLog;  // name + "(YYYY-MM-DD).txt", without folder
  std::string cDir;      // DIR_Usuarios + "Bitacoras" + separator

  // Starts the file again with its first line alone.
  void Reset();
  // Appends "hh:mm:ss: " + the entry: a text, an array (joined by blanks) or
  // nothing ("-----").
  void Action(const kit::Value& entry = {});

  std::string path() const { return cDir + cFileLog; }
};

// A new log object (QBITACORA() then New).
std::shared_ptr<qBitacora> QBITACORA(const std::string& name = "Bitacora.txt");

}  // namespace qtools
