// The run-time failure and the guarded block.
//
// Library code raises failures as kit::Error. A guarded block (kit::guarded)
// runs a risky step; a failure abandons the step and hands the error to the
// recovery branch. While a guard is active, raising records the call stack in
// CARGO: "Error stack trace." followed by one (routine, line) pair per
// active frame, from the raising level outwards.
//
// Frames are declared by the routines that want to appear in that trace:
//   KIT_ROUTINE("QSETAPPDATA");          // a routine of ours, with lines
//   KIT_BUILTIN("TAPPDATA:ADDDATA");     // a kit routine: line 0
// and KIT_LINE marks the current line before a call that may fail, so that a
// caller's frame names the line it called from.
#pragma once

#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <utility>

#include "platform/core/Value.h"

namespace kit {

// General codes (GENCODE) the kit uses.
enum GenCode : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_ZERODIV = 5,
  EG_SYNTAX = 7,
  EG_NOFUNC = 12,
  EG_NOMETHOD = 13,
  EG_NOVAR = 14,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CLOSE = 22,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_UNSUPPORTED = 30,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_NOTABLE = 35,
  EG_NOORDER = 36,
  EG_SHARED = 37,
  EG_LOCK = 41,
};

class Error : public std::exception {
 public:
  Error() = default;
  Error(std::string description, std::string operation = {}, int genCode = 0,
        int osCode = 0, int subCode = 0);

  const char* what() const noexcept override;

  Value DESCRIPTION;  // text, in the kit's words
  Value OPERATION;    // text: the operation or name that failed
  Value ARGS;         // array of operands, or NIL
  Value CARGO;        // the stack trace once raised under a guard
  int GENCODE = 0;
  int OSCODE = 0;
  int SUBCODE = 0;

 private:
  mutable std::string what_;
};

inline constexpr const char* kStackTraceTitle = "Error stack trace.";

// One active routine on the trace stack (RAII).
class Frame {
 public:
  // `file` is the source file of a routine with lines; a failure raised from
  // another file (a helper without a frame) leaves the frame's marked line.
  Frame(const char* routine, int line, bool builtin, const char* file = nullptr);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Sets the line of the innermost frame that has lines.
  static void markLine(int line);
  // The active frames, innermost first, as (name, line) pairs.
  static Array snapshot();
  // Whether the innermost frame is one of ours (not the kit's).
  static bool innermostHasLines();
  // Whether the innermost frame has lines and was declared in `file`.
  static bool innermostDeclaredIn(const char* file);

 private:
  const char* routine_;
  int line_;
  bool builtin_;
  const char* file_;
  int uncaught_;
  Frame* outer_;
};

#define KIT_CONCAT2(a, b) a##b
#define KIT_CONCAT(a, b) KIT_CONCAT2(a, b)
#define KIT_ROUTINE(name) \
  ::kit::Frame KIT_CONCAT(kitFrame_, __LINE__)(name, __LINE__, false, __FILE__)
#define KIT_BUILTIN(name) ::kit::Frame KIT_CONCAT(kitFrame_, __LINE__)(name, 0, true)
#define KIT_LINE ::kit::Frame::markLine(__LINE__)

// Raises a failure: marks the raising line, fills CARGO when a guard is
// active, and throws.
[[noreturn]] void raise(Error e, std::source_location at = std::source_location::current());
[[noreturn]] void raise(std::string description, std::string operation = {}, int genCode = 0,
                        std::source_location at = std::source_location::current());

// Number of guarded blocks active on this thread.
int guardDepth();

namespace detail {
struct GuardScope {
  GuardScope();
  ~GuardScope();
};
Error fromStd(const std::exception& e);
Error fromUnknown();
// Gives an error thrown without kit::raise the stack trace it would have had.
void completeTrace(Error& e);
}  // namespace detail

// Runs body; a failure inside it (kit::Error, a std::exception or anything
// else thrown) abandons it and calls recover(error). Returns true when body ran to completion.
template <class Body, class Recover>
bool guarded(Body&& body, Recover&& recover) {
  Error caught;
  {
    detail::GuardScope scope;
    try {
      std::forward<Body>(body)();
      return true;
    } catch (Error& e) {
      caught = std::move(e);
      detail::completeTrace(caught);
    } catch (const std::exception& e) {
      caught = detail::fromStd(e);
    } catch (...) {
      caught = detail::fromUnknown();
    }
  }
  std::forward<Recover>(recover)(caught);
  return false;
}

// Runs body and swallows any failure. Returns true when it ran to completion.
template <class Body>
bool guarded(Body&& body) {
  return guarded(std::forward<Body>(body), [](Error&) {});
}

// Division as library code does it: by zero yields 0 and the work goes on.
double divide(double a, double b);

}  // namespace kit
