#include "Error.h"

#include <typeinfo>

namespace kit {

Error::Error(std::string description, std::string operation, int genCode, int osCode,
             int subCode)
    : DESCRIPTION(std::move(description)),
      OPERATION(std::move(operation)),
      GENCODE(genCode),
      OSCODE(osCode),
      SUBCODE(subCode) {}

const char* Error::what() const noexcept {
  what_ = DESCRIPTION.isText() ? DESCRIPTION.asText() : std::string("failure");
  if (OPERATION.isText() && !OPERATION.asText().empty()) what_ += ": " + OPERATION.asText();
  return what_.c_str();
}

namespace {
thread_local Frame* tInnermost = nullptr;
thread_local int tGuardDepth = 0;
}  // namespace

Frame::Frame(const char* routine, int line, bool builtin)
    : routine_(routine), line_(line), builtin_(builtin), outer_(tInnermost) {
  tInnermost = this;
}

Frame::~Frame() { tInnermost = outer_; }

void Frame::markLine(int line) {
  for (Frame* f = tInnermost; f; f = f->outer_) {
    if (!f->builtin_) {
      f->line_ = line;
      return;
    }
  }
}

Array Frame::snapshot() {
  Array frames;
  for (Frame* f = tInnermost; f; f = f->outer_)
    frames.append(Array{Value(f->routine_), Value(f->builtin_ ? 0 : f->line_)});
  return frames;
}

bool Frame::innermostHasLines() { return tInnermost && !tInnermost->builtin_; }

int guardDepth() { return tGuardDepth; }

namespace detail {
GuardScope::GuardScope() { ++tGuardDepth; }
GuardScope::~GuardScope() { --tGuardDepth; }

Error fromStd(const std::exception& e) {
  Error err(e.what(), typeid(e).name(), EG_UNSUPPORTED);
  Array trace{Value(kStackTraceTitle)};
  for (const Value& pair : Frame::snapshot().items()) trace.append(pair);
  err.CARGO = trace;
  return err;
}
}  // namespace detail

[[noreturn]] void raise(Error e, std::source_location at) {
  // The raising routine's own line, unless the innermost frame is the kit's.
  if (Frame::innermostHasLines()) Frame::markLine(static_cast<int>(at.line()));
  if (tGuardDepth > 0 && e.CARGO.isNil()) {
    Array trace{Value(kStackTraceTitle)};
    for (const Value& pair : Frame::snapshot().items()) trace.append(pair);
    e.CARGO = trace;
  }
  throw e;
}

[[noreturn]] void raise(std::string description, std::string operation, int genCode,
                        std::source_location at) {
  raise(Error(std::move(description), std::move(operation), genCode), at);
}

double divide(double a, double b) { return b == 0 ? 0 : a / b; }

}  // namespace kit
