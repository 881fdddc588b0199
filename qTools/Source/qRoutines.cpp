#include "qTools/Source/qRoutines.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Eval.h"
#include "qTools/Source/qFileDebuger.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qSSL.h"
#include "qTools/Source/qToolsArray.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsDate.h"
#include "qTools/Source/qToolsNumber.h"
#include "qTools/Source/qToolsString.h"

namespace qtools {
namespace {

using Args = std::vector<kit::Value>;

kit::Value arg(const Args& a, std::size_t i) { return i < a.size() ? a[i] : kit::Value(); }

[[noreturn]] void badArgs(const char* routine, const Args& a) {
  kit::Error e("Argument error", routine, kit::EG_ARG);
  e.ARGS = kit::Array(a);
  kit::raise(std::move(e));
}

std::string text(const Args& a, std::size_t i, const char* routine, std::string fallback = {}) {
  const kit::Value v = arg(a, i);
  if (v.isNil()) return fallback;
  if (!v.isText()) badArgs(routine, a);
  return v.asText();
}

kit::Array array(const Args& a, std::size_t i, const char* routine) {
  const kit::Value v = arg(a, i);
  if (!v.isArray()) badArgs(routine, a);
  return v.asArray();
}

long number(const Args& a, std::size_t i, const char* routine, long fallback) {
  const kit::Value v = arg(a, i);
  if (v.isNil()) return fallback;
  if (!v.isNumber()) badArgs(routine, a);
  return static_cast<long>(v.asNumber());
}

void registerAll() {
  using kit::registerRoutine;
  using kit::Value;
  registerRoutine("QLIST2ARRAY", [](const Args& a) -> Value {
    return QLIST2ARRAY(text(a, 0, "QLIST2ARRAY"), text(a, 1, "QLIST2ARRAY", ";"));
  });
  registerRoutine("QARRAY2LIST", [](const Args& a) -> Value {
    return QARRAY2LIST(array(a, 0, "QARRAY2LIST"), text(a, 1, "QARRAY2LIST", " "));
  });
  registerRoutine("QLISTNOEMPTY", [](const Args& a) -> Value {
    return QLISTNOEMPTY(text(a, 0, "QLISTNOEMPTY"), text(a, 1, "QLISTNOEMPTY", ";"));
  });
  registerRoutine("QLIST2BLOCKARRAY", [](const Args& a) -> Value {
    return QLIST2BLOCKARRAY(text(a, 0, "QLIST2BLOCKARRAY"), text(a, 1, "QLIST2BLOCKARRAY", ";"));
  });
  registerRoutine("QARRAY2BLOCKARRAY", [](const Args& a) -> Value {
    return QARRAY2BLOCKARRAY(array(a, 0, "QARRAY2BLOCKARRAY"), text(a, 1, "QARRAY2BLOCKARRAY"));
  });
  registerRoutine("QAAPPEND", [](const Args& a) -> Value {
    return QAAPPEND(array(a, 0, "QAAPPEND"), arg(a, 1));
  });
  registerRoutine("QAGET", [](const Args& a) -> Value { return QAGET(array(a, 0, "QAGET"), arg(a, 1)); });
  registerRoutine("QADELETE", [](const Args& a) -> Value {
    return QADELETE(array(a, 0, "QADELETE"), arg(a, 1));
  });
  registerRoutine("QADEL", [](const Args& a) -> Value {
    return QADEL(array(a, 0, "QADEL"), number(a, 1, "QADEL", 1));
  });
  registerRoutine("QAINSERT", [](const Args& a) -> Value {
    kit::Array list = array(a, 0, "QAINSERT");
    return QAINSERT(list, arg(a, 1), number(a, 2, "QAINSERT", 1));
  });
  registerRoutine("QAASSIGN", [](const Args& a) -> Value {
    return QAASSIGN(array(a, 0, "QAASSIGN"), number(a, 1, "QAASSIGN", 1), arg(a, 2));
  });
  registerRoutine("QARRAYUNIQUE", [](const Args& a) -> Value {
    return QARRAYUNIQUE(array(a, 0, "QARRAYUNIQUE"));
  });
  registerRoutine("QAMAX", [](const Args& a) -> Value { return QAMAX(array(a, 0, "QAMAX")); });
  registerRoutine("QACOUNT", [](const Args& a) -> Value {
    return QACOUNT(array(a, 0, "QACOUNT"), arg(a, 1), number(a, 2, "QACOUNT", 1));
  });
  registerRoutine("QSTACK", [](const Args& a) -> Value {
    return QSTACK(static_cast<int>(number(a, 0, "QSTACK", 0)), arg(a, 1));
  });
  registerRoutine("QPUSH", [](const Args& a) -> Value { return QPUSH(arg(a, 0)); });
  registerRoutine("QPOP", [](const Args&) -> Value { return QPOP(); });
  registerRoutine("QVALEMPTY", [](const Args& a) -> Value { return QVALEMPTY(arg(a, 0)); });
  registerRoutine("QLOGICCHECK", [](const Args& a) -> Value {
    return QLOGICCHECK(arg(a, 0), static_cast<int>(number(a, 1, "QLOGICCHECK", 1)));
  });
  registerRoutine("QPATHOK", [](const Args& a) -> Value { return QPATHOK(text(a, 0, "QPATHOK")); });
  registerRoutine("QCOLOR", [](const Args& a) -> Value {
    return QCOLOR(text(a, 0, "QCOLOR"), static_cast<int>(number(a, 1, "QCOLOR", 0)));
  });
  registerRoutine("QFINDFILE", [](const Args& a) -> Value {
    return QFINDFILE(text(a, 0, "QFINDFILE"), text(a, 1, "QFINDFILE"));
  });
  registerRoutine("ISLINKED", [](const Args& a) -> Value { return ISLINKED(text(a, 0, "ISLINKED")); });
  registerRoutine("QLOGDEBUG", [](const Args& a) -> Value {
    QLOGDEBUG(arg(a, 0));
    return {};
  });
  registerBaseRoutines();
#ifndef QTOOLS_NO_TEXT_UTILITIES
  registerStringRoutines();
  registerNumberRoutines();
  registerDateRoutines();
  registerSslRoutines();
#endif
}

}  // namespace

void registerLibraryRoutines() {
  static std::once_flag once;
  std::call_once(once, registerAll);
}

}  // namespace qtools
