#include "platform/core/Path.h"

namespace kit::path {
namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startsWithDrive(std::string_view p) { return p.size() >= 2 && p[1] == ':' && isLetter(p[0]); }

// Where the file name starts: after the last separator, and on Windows after
// a drive's ':' too ("C:name" is a name on drive C).
std::size_t nameStart(std::string_view p) {
  std::size_t at = p.size();
  while (at > 0 && !isSeparator(p[at - 1])) --at;
#ifdef _WIN32
  if (at == 0 && startsWithDrive(p)) at = 2;
#endif
  return at;
}

}  // namespace

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasSeparator(std::string_view p) { return p.find_first_of("/\\") != std::string_view::npos; }

std::size_t rootLength(std::string_view p) {
  if (startsWithDrive(p)) return p.size() > 2 && isSeparator(p[2]) ? 3 : 2;
  if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) {
    // \\server\share\ : the two names belong to the root.
    std::size_t at = 2;
    for (int piece = 0; piece < 2 && at < p.size(); ++piece) {
      while (at < p.size() && !isSeparator(p[at])) ++at;
      if (at < p.size()) ++at;
    }
    return at;
  }
  return !p.empty() && isSeparator(p[0]) ? 1 : 0;
}

bool isDriveRoot(std::string_view p) { return startsWithDrive(p) && rootLength(p) == p.size(); }

std::string withSeparator(std::string folder) {
  if (folder.empty() || !isSeparator(folder.back())) folder += kPathSeparator;
  return folder;
}

std::string withoutSeparator(std::string folder) {
  if (!folder.empty() && isSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out = withSeparator(std::string(folder));
  out += name;
  return out;
}

std::string parent(std::string_view folder) {
  if (folder.size() > 1 && isSeparator(folder.back())) {
    const std::string_view inner = folder.substr(0, folder.size() - 1);
    if (!isDriveRoot(inner)) folder = inner;
  }
  return std::string(folderOf(folder));
}

std::string_view fileName(std::string_view p) { return p.substr(nameStart(p)); }

std::string_view folderOf(std::string_view p) { return p.substr(0, nameStart(p)); }

std::size_t extensionDot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

std::string_view stem(std::string_view p) {
  const std::string_view name = fileName(p);
  return name.substr(0, extensionDot(name));
}

std::string_view extension(std::string_view p) {
  const std::string_view name = fileName(p);
  const std::size_t dot = extensionDot(name);
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string_view withoutExtension(std::string_view p) {
  const std::size_t start = nameStart(p);
  const std::size_t dot = extensionDot(p.substr(start));
  return dot == std::string_view::npos ? p : p.substr(0, start + dot);
}

}  // namespace kit::path
