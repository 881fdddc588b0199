#include "platform/core/AppPaths.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/Os.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kit {

namespace {

// The running executable's path as the system gives it; empty when it
// cannot tell.
std::filesystem::path runningExecutable() {
  namespace fs = std::filesystem;
  fs::path exe;
#ifdef _WIN32
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) break;
    if (n < buf.size()) {
      buf.resize(n);
      exe = fs::path(buf);
      break;
    }
    buf.resize(buf.size() * 2);
  }
#else
  std::error_code ec;
  exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe.clear();
#endif
  return exe;
}

// A path in program text; one Windows-1252 cannot write is said on the debug
// output and given with those characters as <U+XXXX>.
std::string programText(const std::filesystem::path& path, const char* what) {
  if (const std::optional<std::string> name = os::fromFsPath(path)) return *name;
  const std::string described = os::describeFsPath(path);
  os::services().debugOutput(std::string(what) + " cannot be written in Windows-1252: " + described);
  return described;
}

}  // namespace

std::string executableDir() {
  std::error_code ec;
  const std::filesystem::path exe = runningExecutable();
  const std::filesystem::path dir = exe.empty() ? std::filesystem::current_path(ec) : exe.parent_path();
  return path::withSeparator(programText(dir, "The program's folder"));
}

std::string executableFile() {
  const std::filesystem::path exe = runningExecutable();
  if (exe.empty()) return {};
  return executableDir() + programText(exe.filename(), "The program's name");
}

double scaleFor(int screenWidth, int screenHeight, int designWidth, int designHeight) {
  if (screenWidth <= 0 || screenHeight <= 0 || designWidth <= 0 || designHeight <= 0) return 100.0;
  return std::min(static_cast<double>(screenWidth) / designWidth,
                  static_cast<double>(screenHeight) / designHeight) *
         100.0;
}

}  // namespace kit
