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

std::string executableDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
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
  exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe.clear();
#endif
  const fs::path dir = exe.empty() ? fs::current_path(ec) : exe.parent_path();
  std::string out;
  if (const std::optional<std::string> name = os::fromFsPath(dir)) {
    out = *name;
  } else {
    out = os::describeFsPath(dir);
    os::services().debugOutput("The program's folder cannot be written in Windows-1252: " + out);
  }
  return path::withSeparator(out);
}

double scaleFor(int screenWidth, int screenHeight, int designWidth, int designHeight) {
  if (screenWidth <= 0 || screenHeight <= 0 || designWidth <= 0 || designHeight <= 0) return 100.0;
  return std::min(static_cast<double>(screenWidth) / designWidth,
                  static_cast<double>(screenHeight) / designHeight) *
         100.0;
}

}  // namespace kit
