// The debug output: one line built from values, sent to the debug channel.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace kit {

// The line LOGDEBUG sends for these arguments: each argument after the first
// is preceded by a blank; an array contributes a blank and the contribution of
// each element (nested arrays flattened the same way); anything else its
// display text.
std::string logDebugLine(const std::vector<Value>& args);
void logDebugValues(const std::vector<Value>& args);

template <class... Args>
void LOGDEBUG(const Args&... args) {
  logDebugValues(std::vector<Value>{Value(args)...});
}

// Routes debug lines to a function instead of the system channel while it
// lives (tests read what the program logs).
class DebugCapture {
 public:
  explicit DebugCapture(std::function<void(std::string_view)> sink);
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

 private:
  std::function<void(std::string_view)> previous_;
};

// Collects the lines while it lives.
class DebugLines {
 public:
  DebugLines();
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  DebugCapture capture_;
};

}  // namespace kit
