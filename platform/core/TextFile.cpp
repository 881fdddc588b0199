#include "platform/core/TextFile.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/Os.h"

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kit {

std::optional<std::string> readFileBytes(const std::string& path) {
  std::string bytes;
  try {
    std::ifstream in(os::fsPath(path), std::ios::binary);
    if (!in) return std::nullopt;
    // The stream buffer throws on a read error (a folder, a failing disk).
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::optional<std::string> bytes = readFileBytes(path);
  if (bytes && !bytes->empty() && bytes->back() == kEndOfFile) bytes->pop_back();
  return bytes;
}

bool writeWholeFile(const std::string& path, const std::string& text) {
  std::string bytes = text;
  bytes += kEndOfFile;
  return replaceFileAtomically(path, bytes);
}

bool replaceFileAtomically(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target = os::fsPath(path);
  // Named from the file's own name, in its own folder, so the rename stays on
  // one volume; the process and a counter keep two writers off one temp file.
  static std::atomic<unsigned> counter{0};
  fs::path temp = target;
#ifdef _WIN32
  const unsigned long pid = static_cast<unsigned long>(_getpid());
#else
  const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
  temp += ".~" + std::to_string(pid) + "-" + std::to_string(counter++) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
#ifndef _WIN32
  // A full disk may only show when the data reaches it.
  bool synced = false;
  if (int fd = ::open(temp.c_str(), O_RDONLY); fd >= 0) {
    synced = ::fsync(fd) == 0;
    ::close(fd);
  }
  if (!synced) {
    fs::remove(temp, ec);
    return false;
  }
#endif
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace kit
