#include "platform/core/Error.h"

#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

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
// Frames left while an exception unwound them, innermost first: what a
// failure thrown without kit::raise would have had on its trace.
thread_local std::vector<std::pair<const char*, int>> tUnwound;

Array traceFrom(const std::vector<std::pair<const char*, int>>& unwound) {
  Array trace{Value(kStackTraceTitle)};
  for (const auto& [routine, line] : unwound) trace.append(Array{Value(routine), Value(line)});
  const Array active = Frame::snapshot();
  for (const Value& pair : active.items()) trace.append(pair);
  return trace;
}
}  // namespace

Frame::Frame(const char* routine, int line, bool builtin, const char* file)
    : routine_(routine),
      line_(line),
      builtin_(builtin),
      file_(file),
      uncaught_(std::uncaught_exceptions()),
      outer_(tInnermost) {
  // A new call after an exception was handled: that unwinding is over.
  if (uncaught_ == 0) tUnwound.clear();
  tInnermost = this;
}

Frame::~Frame() {
  if (std::uncaught_exceptions() > uncaught_) tUnwound.emplace_back(routine_, builtin_ ? 0 : line_);
  tInnermost = outer_;
}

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

bool Frame::innermostDeclaredIn(const char* file) {
  if (!innermostHasLines()) return false;
  const char* own = tInnermost->file_;
  return !own || !file || std::strcmp(own, file) == 0;
}

int guardDepth() { return tGuardDepth; }

namespace detail {
GuardScope::GuardScope() {
  ++tGuardDepth;
  tUnwound.clear();
}
GuardScope::~GuardScope() { --tGuardDepth; }

void completeTrace(Error& e) {
  if (e.CARGO.isNil()) e.CARGO = traceFrom(tUnwound);
  tUnwound.clear();
}

Error fromStd(const std::exception& e) {
  Error err(e.what(), typeid(e).name(), EG_UNSUPPORTED);
  completeTrace(err);
  return err;
}

Error fromUnknown() {
  Error err("Unknown failure", "", EG_UNSUPPORTED);
  completeTrace(err);
  return err;
}
}  // namespace detail

[[noreturn]] void raise(Error e, std::source_location at) {
  // The raising routine's own line, unless the innermost frame is the kit's
  // or the failure comes from a helper in another file.
  if (Frame::innermostDeclaredIn(at.file_name())) Frame::markLine(static_cast<int>(at.line()));
  tUnwound.clear();
  if (tGuardDepth > 0 && e.CARGO.isNil()) e.CARGO = traceFrom({});
  throw e;
}

[[noreturn]] void raise(std::string description, std::string operation, int genCode,
                        std::source_location at) {
  raise(Error(std::move(description), std::move(operation), genCode), at);
}

double divide(double a, double b) { return b == 0 ? 0 : a / b; }

}  // namespace kit
