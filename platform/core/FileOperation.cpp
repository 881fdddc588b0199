#include "platform/core/FileOperation.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/core/Os.h"
#include "platform/core/OsFileInfo.h"
#include "platform/core/Path.h"

namespace kit {

namespace {

using os::kErrAccessDenied;
using os::kErrFileNotFound;
using os::kErrNone;
using os::kErrPathNotFound;

char folded(char c) {
#ifdef _WIN32
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#else
  return c;
#endif
}

// * and ? as the system's file names take them.
bool wildMatch(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    for (const char* n = name;; ++n) {
      if (wildMatch(pattern + 1, n)) return true;
      if (*n == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  if (*pattern != '?' && folded(*pattern) != folded(*name)) return false;
  return wildMatch(pattern + 1, name + 1);
}

bool hasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

FileOpResult failure(int error, std::string path) {
  FileOpResult r;
  r.error = error;
  r.failedPath = std::move(path);
  return r;
}

}  // namespace

int copyFileSafely(const std::string& from, const std::string& to,
                   const std::function<bool(std::uint64_t, std::uint64_t)>& progress,
                   bool& aborted) {
  aborted = false;
  os::Services& sys = os::services();
  const os::PathInfo source = os::pathInfo(from);
  if (!source.exists) return kErrFileNotFound;
  if (source.folder) return kErrAccessDenied;
  const os::PathInfo target = os::pathInfo(to);
  // A file never replaces a folder, a read-only file, or itself.
  if (target.exists && (target.folder || target.readOnly)) return kErrAccessDenied;
  if (target.exists && os::sameFile(from, to)) return kErrAccessDenied;

  int error = kErrNone;
  const os::FileHandle in = sys.openFile(from, os::FO_READ | os::FO_DENYNONE, error);
  if (in <= 0) return error ? error : kErrAccessDenied;
  const std::string beside = to + ".~cp";
  const os::FileHandle out = sys.createFile(beside, 0, error);
  if (out <= 0) {
    sys.closeFile(in);
    return error ? error : kErrAccessDenied;
  }
  const auto giveUp = [&](int code) {
    sys.closeFile(out);
    sys.closeFile(in);
    sys.removeFile(beside);
    return code;
  };

  const std::uint64_t total = source.size;
  std::uint64_t done = 0;
  std::vector<char> buffer(64 * 1024);
  if (progress && !progress(0, total)) {
    aborted = true;
    return giveUp(kErrNone);
  }
  for (;;) {
    const std::int64_t n = sys.readFile(in, buffer.data(), buffer.size());
    if (n < 0) return giveUp(os::kErrGeneral);
    if (n == 0) break;
    if (sys.writeFile(out, buffer.data(), static_cast<std::size_t>(n)) != n)
      return giveUp(os::kErrDiskFull);
    done += static_cast<std::uint64_t>(n);
    if (progress && !progress(done, std::max(total, done))) {
      aborted = true;
      return giveUp(kErrNone);
    }
  }
  if (!sys.syncFile(out)) return giveUp(os::kErrGeneral);
  sys.closeFile(out);
  sys.closeFile(in);
  const int rc = sys.renameFile(beside, to);
  if (rc != kErrNone) sys.removeFile(beside);
  return rc;
}

FileOpResult planFileOperation(FileAction action, const std::vector<std::string>& from,
                               const std::vector<std::string>& to, bool filesOnly,
                               std::vector<FilePair>& pairs) {
  pairs.clear();
  std::vector<std::string> sources;
  for (const std::string& f : from) {
    const std::string name = std::string(path::fileName(f));
    if (!hasWildcards(name)) {
      sources.push_back(f);
      continue;
    }
    const std::string folder = std::string(path::folderOf(f));
    std::vector<std::string> names = os::folderNames(folder.empty() ? "." : folder);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (!wildMatch(name.c_str(), n.c_str())) continue;
      const std::string path = folder + n;
      if (filesOnly && os::pathInfo(path).folder) continue;
      sources.push_back(path);
    }
  }
  if (sources.empty()) return failure(kErrFileNotFound, from.empty() ? std::string() : from.front());

  if (action == FileAction::Delete) {
    for (const std::string& s : sources) pairs.push_back({s, std::string()});
    FileOpResult ok;
    ok.ok = true;
    return ok;
  }
  if (to.empty()) return failure(kErrPathNotFound, std::string());
  if (to.size() > 1) {
    // One target per source.
    if (to.size() != sources.size()) return failure(kErrPathNotFound, to.front());
    for (std::size_t i = 0; i < sources.size(); ++i) pairs.push_back({sources[i], to[i]});
  } else {
    const std::string& target = to.front();
    const os::PathInfo info = os::pathInfo(target);
    const bool folder = info.folder || (!target.empty() && path::isSeparator(target.back())) ||
                        (!info.exists && sources.size() > 1);
    if (folder) {
      if (!os::makeFolder(target)) return failure(kErrPathNotFound, target);
      for (const std::string& s : sources) pairs.push_back({s, path::join(target, std::string(path::fileName(s)))});
    } else {
      if (sources.size() != 1) return failure(kErrPathNotFound, target);
      pairs.push_back({sources.front(), target});
    }
  }
  FileOpResult ok;
  ok.ok = true;
  return ok;
}

FileOpResult runFileOperation(FileAction action, const std::vector<std::string>& from,
                              const std::vector<std::string>& to, bool filesOnly,
                              const FileProgressFn& progress) {
  std::vector<FilePair> pairs;
  FileOpResult result = planFileOperation(action, from, to, filesOnly, pairs);
  if (!result.ok) return result;
  result.ok = false;

  FileProgress at;
  at.files = pairs.size();
  for (const FilePair& p : pairs) at.bytesTotal += os::pathInfo(p.from).size;
  std::uint64_t before = 0;
  os::Services& sys = os::services();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const FilePair& p = pairs[i];
    at.file = i + 1;
    at.from = p.from;
    at.to = p.to;
    at.bytesDone = before;
    if (progress && !progress(at)) {
      result.aborted = true;
      return result;
    }
    int rc = kErrNone;
    bool aborted = false;
    switch (action) {
      case FileAction::Copy:
      case FileAction::Move:
        rc = copyFileSafely(p.from, p.to,
                            [&](std::uint64_t done, std::uint64_t) {
                              at.bytesDone = before + done;
                              return !progress || progress(at);
                            },
                            aborted);
        // The source goes only once its copy is complete.
        if (rc == kErrNone && !aborted && action == FileAction::Move) rc = sys.removeFile(p.from);
        break;
      case FileAction::Delete: {
        const os::PathInfo info = os::pathInfo(p.from);
        rc = !info.exists ? kErrFileNotFound
             : info.folder || info.readOnly ? kErrAccessDenied
                                            : sys.removeFile(p.from);
        break;
      }
      case FileAction::Rename: {
        const os::PathInfo target = os::pathInfo(p.to);
        rc = !os::pathInfo(p.from).exists ? kErrFileNotFound
             : target.exists              ? os::kErrAlreadyExists
                                          : sys.renameFile(p.from, p.to);
        break;
      }
    }
    if (aborted) {
      result.aborted = true;
      return result;
    }
    if (rc != kErrNone) {
      result.error = rc;
      result.failedPath = p.from;
      return result;
    }
    if (action != FileAction::Delete) before += os::pathInfo(p.to).size;
    ++result.filesDone;
  }
  at.bytesDone = at.bytesTotal;
  if (progress) progress(at);
  result.ok = true;
  return result;
}

}  // namespace kit
