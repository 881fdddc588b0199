#include "platform/core/OsFileInfo.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cctype>

#include "platform/core/LogDebug.h"
#include "platform/core/Os.h"
#include "platform/core/Value.h"

namespace kit::os {

#ifdef _WIN32

PathInfo pathInfo(const std::string& path) {
  PathInfo info;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return info;
  info.exists = true;
  info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return info;
}

bool sameFile(const std::string& a, const std::string& b) {
  char fa[MAX_PATH * 2], fb[MAX_PATH * 2];
  if (!GetFullPathNameA(a.c_str(), sizeof fa, fa, nullptr)) return false;
  if (!GetFullPathNameA(b.c_str(), sizeof fb, fb, nullptr)) return false;
  if (!pathInfo(a).exists) return false;
  std::string x(fa), y(fb);
  for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return x == y;
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return names;
}

bool makeFolder(const std::string& folder) {
  if (folder.empty()) return false;
  if (pathInfo(folder).folder) return true;
  std::string parent = folder;
  while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
  const std::size_t cut = parent.find_last_of("\\/");
  if (cut != std::string::npos && cut > 0 && parent[cut - 1] != ':') makeFolder(parent.substr(0, cut));
  CreateDirectoryA(folder.c_str(), nullptr);
  return pathInfo(folder).folder;
}

#else

PathInfo pathInfo(const std::string& path) {
  PathInfo info;
  struct stat st;
  if (::stat(nativeName(path).c_str(), &st) != 0) return info;
  info.exists = true;
  info.folder = S_ISDIR(st.st_mode);
  info.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  info.size = static_cast<std::uint64_t>(st.st_size);
  return info;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  if (::stat(nativeName(a).c_str(), &x) != 0 || ::stat(nativeName(b).c_str(), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : nativeName(folder).c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view native = e->d_name;
    if (native == "." || native == "..") continue;
    // A name the program's code page cannot write is left out, and said so.
    if (const auto name = programName(native))
      names.push_back(*name);
    else
      LOGDEBUG(Array{Value("folderNames: no Windows-1252 name for"), Value(describeName(native))});
  }
  ::closedir(dir);
  return names;
}

bool makeFolder(const std::string& folder) {
  if (folder.empty()) return false;
  if (pathInfo(folder).folder) return true;
  std::string parent = folder;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const std::size_t cut = parent.find_last_of('/');
  if (cut != std::string::npos && cut > 0) makeFolder(parent.substr(0, cut));
  ::mkdir(nativeName(folder).c_str(), 0777);
  return pathInfo(folder).folder;
}

#endif

}  // namespace kit::os
