// The one crossing between the program's names (Windows-1252) and the file
// system's. See Os.h.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/Os.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace kit::os {
namespace {

// What bytes 0x80..0x9F stand for in Windows-1252. The five bytes the code
// page leaves free stand for the control character of their own number, as
// Windows' own conversion has them, so that every byte string crosses and
// comes back unchanged.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

[[maybe_unused]] char32_t unicodeOf(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// The Windows-1252 byte of a character; -1 when the code page has none.
[[maybe_unused]] int byteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return 0x80 + i;
  return -1;
}

[[maybe_unused]] bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

[[maybe_unused]] std::string programToUtf8(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char c : text) appendUtf8(out, unicodeOf(static_cast<unsigned char>(c)));
  return out;
}

std::string marker(unsigned long c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "<U+%04lX>", c);
  return buf;
}

#ifdef _WIN32
std::wstring toWide(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

// The ANSI spelling of a wide name; nullopt when the code page lacks one of
// its characters.
std::optional<std::string> toAnsi(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  BOOL lossy = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data(), n, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return out;
}
#endif

}  // namespace

#ifdef _WIN32

std::string nativeName(std::string_view name) { return std::string(name); }

std::filesystem::path fsPath(std::string_view name) { return std::filesystem::path(toWide(name)); }

std::optional<std::string> programName(std::string_view native) { return std::string(native); }

std::optional<std::string> fromFsPath(const std::filesystem::path& native) {
  return toAnsi(native.wstring());
}

std::string describeName(std::string_view native) { return std::string(native); }

std::string describeFsPath(const std::filesystem::path& native) {
  std::string out;
  for (wchar_t c : native.wstring()) {
    const std::optional<std::string> one = toAnsi(std::wstring(1, c));
    out += one ? *one : marker(static_cast<unsigned long>(c));
  }
  return out;
}

std::string terminalText(std::string_view text) { return std::string(text); }

#else

std::string nativeName(std::string_view name) { return programToUtf8(name); }

std::filesystem::path fsPath(std::string_view name) { return std::filesystem::path(nativeName(name)); }

std::optional<std::string> programName(std::string_view native) {
  if (isAscii(native)) return std::string(native);
  std::string out;
  out.reserve(native.size());
  for (std::size_t at = 0; at < native.size();) {
    const long c = nextUtf8(native, at);
    const int byte = c < 0 ? -1 : byteOf(static_cast<char32_t>(c));
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

std::optional<std::string> fromFsPath(const std::filesystem::path& native) {
  return programName(std::string_view(native.native()));
}

std::string describeName(std::string_view native) {
  std::string out;
  for (std::size_t at = 0; at < native.size();) {
    const std::size_t from = at;
    const long c = nextUtf8(native, at);
    if (c < 0) {
      // Not UTF-8 at all: the byte by its number.
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", static_cast<unsigned char>(native[from]));
      out += buf;
      continue;
    }
    const int byte = byteOf(static_cast<char32_t>(c));
    out += byte < 0 ? marker(static_cast<unsigned long>(c)) : std::string(1, static_cast<char>(byte));
  }
  return out;
}

std::string describeFsPath(const std::filesystem::path& native) {
  return describeName(std::string_view(native.native()));
}

std::string terminalText(std::string_view text) { return programToUtf8(text); }

#endif

}  // namespace kit::os
