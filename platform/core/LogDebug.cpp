#include "platform/core/LogDebug.h"

#include "platform/core/Os.h"

namespace kit {
namespace {

std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> current;
  return current;
}

void appendItem(std::string& line, const Value& v) {
  if (v.isArray()) {
    for (const Value& element : v.asArray().items()) {
      line += ' ';
      appendItem(line, element);
    }
  } else {
    line += TOSTRING(v);
  }
}

}  // namespace

std::string logDebugLine(const std::vector<Value>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    appendItem(line, args[i]);
  }
  return line;
}

void logDebugValues(const std::vector<Value>& args) {
  const std::string line = logDebugLine(args);
  if (sink())
    sink()(line);
  else
    os::services().debugOutput(line);
}

DebugCapture::DebugCapture(std::function<void(std::string_view)> s) : previous_(sink()) {
  sink() = std::move(s);
}

DebugCapture::~DebugCapture() { sink() = std::move(previous_); }

DebugLines::DebugLines()
    : capture_([this](std::string_view line) { lines_.emplace_back(line); }) {}

}  // namespace kit
