// Reading the arguments of a routine called by name from an expression: an
// absent (NIL) argument takes its default, another kind than the one wanted
// is an argument error naming the routine.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace qtools::args {

using Args = std::vector<kit::Value>;

inline kit::Value at(const Args& a, std::size_t i) { return i < a.size() ? a[i] : kit::Value(); }

[[noreturn]] inline void bad(const char* routine, const Args& a) {
  kit::Error e("Argument error", routine, kit::EG_ARG);
  e.ARGS = kit::Array(a);
  kit::raise(std::move(e));
}

inline std::string text(const Args& a, std::size_t i, const char* routine, std::string fallback = {}) {
  const kit::Value v = at(a, i);
  if (v.isNil()) return fallback;
  if (!v.isText()) bad(routine, a);
  return v.asText();
}

inline long number(const Args& a, std::size_t i, const char* routine, long fallback) {
  const kit::Value v = at(a, i);
  if (v.isNil()) return fallback;
  if (!v.isNumber()) bad(routine, a);
  const double d = v.asNumber();
  if (!(d > -1e15 && d < 1e15)) bad(routine, a);
  return static_cast<long>(d);
}

inline double real(const Args& a, std::size_t i, const char* routine, double fallback = 0) {
  const kit::Value v = at(a, i);
  if (v.isNil()) return fallback;
  if (!v.isNumber()) bad(routine, a);
  return v.asNumber();
}

inline bool logical(const Args& a, std::size_t i, const char* routine, bool fallback) {
  const kit::Value v = at(a, i);
  if (v.isNil()) return fallback;
  if (!v.isLogical()) bad(routine, a);
  return v.asLogical();
}

inline kit::Date date(const Args& a, std::size_t i, const char* routine, kit::Date fallback = {}) {
  const kit::Value v = at(a, i);
  if (v.isNil()) return fallback;
  if (v.isTimestamp()) return v.asTimestamp().date();
  if (!v.isDate()) bad(routine, a);
  return v.asDate();
}

inline kit::Timestamp timestamp(const Args& a, std::size_t i, const char* routine) {
  const kit::Value v = at(a, i);
  if (v.isTimestamp()) return v.asTimestamp();
  if (v.isDate()) return kit::Timestamp{v.asDate().julian, 0};
  bad(routine, a);
}

inline kit::Map map(const Args& a, std::size_t i, const char* routine) {
  const kit::Value v = at(a, i);
  if (!v.isMap()) bad(routine, a);
  return v.asMap();
}

}  // namespace qtools::args
