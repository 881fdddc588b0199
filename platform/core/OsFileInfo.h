// What the file operations ask of the system about paths: whether a path
// exists and what it is, whether two paths name one file, and the names in
// a folder. Paths are the program's texts, as for the services of Os.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit::os {

struct PathInfo {
  bool exists = false;
  bool folder = false;
  bool readOnly = false;  // the read-only attribute (POSIX: no write bit at all)
  std::uint64_t size = 0;
};

PathInfo pathInfo(const std::string& path);
// Whether both paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b);
// The names in a folder (no "." or ".."), in the system's order; empty when
// it cannot be read.
std::vector<std::string> folderNames(const std::string& folder);
// Makes a folder and the folders above it that are missing; true when it
// exists afterwards.
bool makeFolder(const std::string& folder);

}  // namespace kit::os
