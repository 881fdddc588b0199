#include "qTools/Source/qFile.h"

#include "platform/core/Path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qtools {
namespace {

kit::os::Services& os() { return kit::os::services(); }

bool exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::exists(kit::os::fsPath(name), ec);
}

void applyCase(std::string& buffer, int caseMode) {
  if (caseMode == 1) {
    for (char& c : buffer)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else if (caseMode == 2) {
    for (char& c : buffer)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

qFile::~qFile() { Close(); }

qFile::qFile(qFile&& other) noexcept
    : cName(std::move(other.cName)),
      hFile(std::exchange(other.hFile, 0)),
      nLen(other.nLen),
      nBufferLen(other.nBufferLen),
      nMode(other.nMode),
      nError(other.nError) {}

qFile& qFile::operator=(qFile&& other) noexcept {
  if (this != &other) {
    Close();
    cName = std::move(other.cName);
    hFile = std::exchange(other.hFile, 0);
    nLen = other.nLen;
    nBufferLen = other.nBufferLen;
    nMode = other.nMode;
    nError = other.nError;
  }
  return *this;
}

qFile& qFile::New(const std::string& name, int mode) {
  Close();
  cName = name;
  nMode = mode;
  nLen = 0;
  nBufferLen = 2048;
  int error = 0;
  if (exists(name)) {
    hFile = os().openFile(name, mode, error);
    if (hFile > 0) {
      nLen = std::max<std::int64_t>(0, os().seekFile(hFile, 0, kit::os::kSeekEnd));
      os().seekFile(hFile, 0, kit::os::kSeekSet);
    }
  } else {
    hFile = os().createFile(name, mode, error);
  }
  nError = error;
  if (hFile <= 0) hFile = -1;
  return *this;
}

qFile& qFile::Create(const std::string& name, int mode) {
  Close();
  if (exists(name)) os().removeFile(name);
  return New(name, mode);
}

void qFile::Close() {
  if (hFile > 0) os().closeFile(hFile);
  hFile = 0;
}

kit::os::FileHandle qFile::Detach() { return std::exchange(hFile, 0); }

std::int64_t qFile::Skip(std::int64_t count) {
  const std::int64_t pos = os().seekFile(hFile, count, kit::os::kSeekCur);
  return pos < 0 ? nRecNo() : pos;
}

std::int64_t qFile::GoTo(std::int64_t offset) {
  return std::max<std::int64_t>(0, os().seekFile(hFile, std::max<std::int64_t>(0, offset),
                                                 kit::os::kSeekSet));
}

void qFile::GoTop() { GoTo(0); }

void qFile::GoBottom() {
  const std::int64_t end = os().seekFile(hFile, 0, kit::os::kSeekEnd);
  if (end >= 0) nLen = end;
}

std::int64_t qFile::nRecNo() const {
  return std::max<std::int64_t>(0, os().seekFile(hFile, 0, kit::os::kSeekCur));
}

bool qFile::lEoF() const { return nRecNo() >= nLen; }

bool qFile::lBoF() const { return nRecNo() == 0; }

std::string qFile::cGetStr(std::int64_t count) {
  if (count <= 0 || hFile <= 0) return {};
  std::string out(static_cast<std::size_t>(count), '\0');
  const std::int64_t n = os().readFile(hFile, out.data(), out.size());
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

int qFile::nGetByte() {
  const std::string b = cGetStr(1);
  return b.size() == 1 ? static_cast<unsigned char>(b[0]) : -1;
}

int qFile::nGetWord() {
  const std::string b = cGetStr(2);
  if (b.size() < 2) return -1;
  const auto u = static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]) |
                                            (static_cast<unsigned char>(b[1]) << 8));
  return static_cast<std::int16_t>(u);
}

std::int32_t qFile::nGetDWord() {
  const std::string b = cGetStr(4);
  if (b.size() < 4) return -1;
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(u);
}

std::int64_t qFile::nGetQWord() {
  const std::string b = cGetStr(8);
  if (b.size() < 8) return -1;
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
  return static_cast<std::int64_t>(u);
}

kit::Value qFile::nGetLong(std::int64_t count) {
  std::string b = cGetStr(count);
  if (count <= 0 || static_cast<std::int64_t>(b.size()) < count) return kit::Value(-1);
  return kit::Value(std::move(b));
}

std::string qFile::ReadLine() {
  std::string line;
  if (hFile <= 0) return line;
  char buf[512];
  for (;;) {
    const std::int64_t start = nRecNo();
    const std::int64_t n = os().readFile(hFile, buf, sizeof buf);
    if (n <= 0) return line;
    const std::string_view chunk(buf, static_cast<std::size_t>(n));
    const std::size_t cr = chunk.find('\r');
    if (cr == std::string_view::npos) {
      line.append(chunk);
      continue;
    }
    line.append(chunk.substr(0, cr));
    std::int64_t next = start + static_cast<std::int64_t>(cr) + 1;
    // Only an LF is dropped after the CR; any other byte begins the next line.
    if (cr + 1 < chunk.size()) {
      if (chunk[cr + 1] == '\n') ++next;
    } else {
      GoTo(next);
      char lf = 0;
      if (os().readFile(hFile, &lf, 1) == 1 && lf == '\n') ++next;
    }
    GoTo(next);
    return line;
  }
}

std::int64_t qFile::PutStr(std::string_view text) {
  if (hFile <= 0 || text.empty()) return 0;
  return std::max<std::int64_t>(0, os().writeFile(hFile, text.data(), text.size()));
}

std::int64_t qFile::PutByte(std::int64_t n) {
  const char b = static_cast<char>(static_cast<unsigned char>(((n % 256) + 256) % 256));
  return PutStr(std::string_view(&b, 1));
}

std::int64_t qFile::PutWord(std::int64_t n) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::uint64_t>(n) & 0xFFFF);
  const char b[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return PutStr(std::string_view(b, 2));
}

std::int64_t qFile::AppStr(std::string_view text) {
  if (hFile <= 0) return nLen;
  os().seekFile(hFile, 0, kit::os::kSeekEnd);
  nLen += PutStr(text);
  return nLen;
}

std::int64_t qFile::AppByte(std::int64_t n) {
  if (hFile <= 0) return nLen;
  os().seekFile(hFile, 0, kit::os::kSeekEnd);
  nLen += PutByte(n);
  return nLen;
}

std::int64_t qFile::AppWord(std::int64_t n) {
  if (hFile <= 0) return nLen;
  os().seekFile(hFile, 0, kit::os::kSeekEnd);
  nLen += PutWord(n);
  return nLen;
}

std::int64_t qFile::Count(std::string_view text) {
  if (nLen <= 0 || text.empty() || hFile <= 0) return 0;
  const auto len = static_cast<std::int64_t>(text.size());
  // A buffer at least twice the text, so that stepping back always advances.
  const std::int64_t bufLen = std::max<std::int64_t>(nBufferLen, 2 * len);
  const std::int64_t saved = nRecNo();
  GoTo(0);
  std::int64_t count = 0;
  std::int64_t searchFrom = 0;  // file offset after the last occurrence counted
  while (!lEoF()) {
    const std::int64_t start = nRecNo();
    const std::string buf = cGetStr(bufLen);
    if (buf.empty()) break;
    const bool shortRead = static_cast<std::int64_t>(buf.size()) < bufLen;
    // Buffers overlap by len - 1 bytes so an occurrence across the edge is
    // seen whole; one already counted in the overlap is not counted again.
    if (!shortRead && !lEoF()) Skip(-(len - 1));
    std::size_t at = static_cast<std::size_t>(std::max<std::int64_t>(0, searchFrom - start));
    while ((at = buf.find(text, at)) != std::string::npos) {
      ++count;
      at += text.size();
      searchFrom = start + static_cast<std::int64_t>(at);
    }
    if (shortRead) break;
  }
  GoTo(saved);
  return count;
}

bool qFile::Seek(std::string_view text, int direction, int caseMode) {
  if (text.empty() || hFile <= 0) return false;
  const auto len = static_cast<std::int64_t>(text.size());
  const std::int64_t bufLen = std::max<std::int64_t>(nBufferLen, 2 * len);
  const std::int64_t origin = nRecNo();
  if (direction != 1) {
    for (;;) {
      const std::int64_t start = nRecNo();
      std::string buf = cGetStr(bufLen);
      applyCase(buf, caseMode);
      if (const std::size_t at = buf.find(text); at != std::string::npos) {
        GoTo(start + static_cast<std::int64_t>(at));
        return true;
      }
      if (static_cast<std::int64_t>(buf.size()) < bufLen) break;
      Skip(-len);  // the next buffer overlaps this one by the text's length
    }
  } else {
    std::int64_t end = origin;
    for (;;) {
      const std::int64_t width = std::min(bufLen, end);
      const std::int64_t start = end - width;
      GoTo(start);
      std::string buf = cGetStr(width);
      applyCase(buf, caseMode);
      if (const std::size_t at = buf.rfind(text); at != std::string::npos) {
        GoTo(start + static_cast<std::int64_t>(at));
        return true;
      }
      if (width < bufLen) break;  // the start of the file was reached
      end = start + len;
    }
  }
  GoTo(origin);
  return false;
}

std::string qFile::tempNameFor(const std::string& name) {
  const std::string stem = kit::rtrimmed(kit::path::stem(name));
  std::string temp = std::string(kit::path::folderOf(name)) + stem + ".#$#";
  if (temp == name) temp = name + ".#$#";
  return temp;
}

std::int64_t qFile::fileSize() {
  const std::int64_t pos = nRecNo();
  const std::int64_t end = os().seekFile(hFile, 0, kit::os::kSeekEnd);
  GoTo(pos);
  return end;
}

bool qFile::copyRange(kit::os::FileHandle to, std::int64_t from, std::int64_t end) {
  GoTo(from);
  std::string buf(static_cast<std::size_t>(std::max(nBufferLen, 512)), '\0');
  for (std::int64_t left = end - from; left > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
    const std::int64_t got = os().readFile(hFile, buf.data(), want);
    if (got != static_cast<std::int64_t>(want)) return false;
    if (os().writeFile(to, buf.data(), want) != static_cast<std::int64_t>(want)) return false;
    left -= got;
  }
  return true;
}

// Writes the new contents into the temporary file beside this one and puts it
// in place with one rename, so the file is either the old one or the whole
// new one; it is not replaced while another handle has it open.
bool qFile::rewrite(std::int64_t at, std::int64_t removeCount, std::int64_t insertCount) {
  const std::int64_t size = fileSize();
  if (size < 0) return false;
  at = std::min(at, size);
  const std::string temp = tempNameFor(cName);
  int error = 0;
  const kit::os::FileHandle out = os().createFile(temp, 0, error);
  if (out <= 0) {
    GoTo(at);
    return false;
  }
  auto abandon = [&] {
    os().closeFile(out);
    os().removeFile(temp);
    GoTo(at);
    return false;
  };
  bool ok = copyRange(out, 0, at);
  if (ok && insertCount > 0) {
    const std::string blanks(static_cast<std::size_t>(std::min<std::int64_t>(insertCount, 65536)), ' ');
    for (std::int64_t left = insertCount; ok && left > 0;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(blanks.size())));
      ok = os().writeFile(out, blanks.data(), n) == static_cast<std::int64_t>(n);
      left -= static_cast<std::int64_t>(n);
    }
  }
  const std::int64_t restFrom = std::min(size, at + removeCount);
  ok = ok && copyRange(out, restFrom, size) && os().syncFile(out);
  if (!ok) return abandon();
  {
    std::error_code ec;
    const auto perms = std::filesystem::status(kit::os::fsPath(cName), ec).permissions();
    if (!ec) std::filesystem::permissions(kit::os::fsPath(temp), perms, ec);
  }
  if (os().replaceOpenFile(hFile, nMode, cName, out, temp) != kit::os::kErrNone) {
    if (hFile <= 0) hFile = -1;
    GoTo(at);
    return false;
  }
  nMode = kit::os::FO_READWRITE | kit::os::FO_EXCLUSIVE;
  nLen = size - (restFrom - at) + insertCount;
  GoTo(std::min(at, nLen));
  return true;
}

bool qFile::DelBytes(std::int64_t count) {
  if (count <= 0 || hFile <= 0) return false;
  const std::int64_t at = nRecNo();
  const std::int64_t size = fileSize();
  if (size >= 0 && at >= size) {  // nothing there to delete
    nLen = size;
    GoTo(size);
    return true;
  }
  return rewrite(at, count, 0);
}

bool qFile::InsBytes(std::int64_t count) {
  if (count <= 0 || hFile <= 0) return false;
  if (lEoF()) {
    AppStr(std::string(static_cast<std::size_t>(count), ' '));
    return true;
  }
  return rewrite(nRecNo(), 0, count);
}

kit::os::FileHandle FWRITETEXT(const std::string& name, std::string_view text) {
  int error = 0;
  const kit::os::FileHandle h = os().createFile(name, 0, error);
  if (h <= 0) return -1;
  if (!text.empty()) os().writeFile(h, text.data(), text.size());
  os().closeFile(h);
  return h;
}

}  // namespace qtools
