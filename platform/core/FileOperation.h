// Copying, moving, deleting and renaming files in our own code (no shell, no
// system dialog), for the kit's file-operation window and for callers
// without a window.
//
// A copy is written beside its target and renamed over it once complete,
// so a failed or aborted copy never leaves a half-written file in place of
// a good one. A move copies that way and deletes the source only after its
// copy is complete. An existing target is replaced (no questions asked),
// except a read-only one, which makes the operation fail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

enum class FileAction { Move = 1, Copy = 2, Delete = 3, Rename = 4 };

// Where an operation is: file is 1-based among files; bytes of the current
// file and of all files.
struct FileProgress {
  std::size_t file = 0;
  std::size_t files = 0;
  std::string from;
  std::string to;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
};
// Called before each file and after each block; false aborts.
using FileProgressFn = std::function<bool(const FileProgress&)>;

struct FileOpResult {
  bool ok = false;
  bool aborted = false;
  int error = 0;           // an os::FileError code
  std::string failedPath;  // the file it failed on
  std::size_t filesDone = 0;
};

struct FilePair {
  std::string from;
  std::string to;  // empty for a deletion
};

// The files an operation works on. Sources may end in a name with * and ?
// (matched in their folder; folders never match when filesOnly). Targets: a
// list of as many names as sources, taken pair by pair; or one target, a
// folder (an existing one, one ending in a separator, or, for several
// sources, one that does not exist yet) that receives each source under its
// own name, or the name of the one source's copy.
FileOpResult planFileOperation(FileAction action, const std::vector<std::string>& from,
                               const std::vector<std::string>& to, bool filesOnly,
                               std::vector<FilePair>& pairs);

FileOpResult runFileOperation(FileAction action, const std::vector<std::string>& from,
                              const std::vector<std::string>& to, bool filesOnly = true,
                              const FileProgressFn& progress = {});

// One file copied beside `to` and renamed over it. progress gets the bytes
// copied so far and the size; false aborts. 0 or an os::FileError code;
// aborted tells an abort from a failure.
int copyFileSafely(const std::string& from, const std::string& to,
                   const std::function<bool(std::uint64_t, std::uint64_t)>& progress,
                   bool& aborted);

}  // namespace kit
