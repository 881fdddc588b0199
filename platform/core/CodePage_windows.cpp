// Code pages through the system's own conversion (Windows):
// MultiByteToWideChar and WideCharToMultiByte with the table's code page.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/core/CodePage.h"

namespace kit {
namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// The Windows number of a code-page name ("CP1252" -> 1252, "UTF-8" ->
// 65001); 0 when the system does not know it.
UINT numberOf(const char* name) {
  std::string n(name ? name : "");
  for (char& c : n)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (n == "UTF-8" || n == "UTF8") return CP_UTF8;
  std::size_t at = n.rfind("CP", 0) == 0 ? 2 : n.rfind("WINDOWS-", 0) == 0 ? 8 : std::string::npos;
  if (at == std::string::npos || at >= n.size()) return 0;
  UINT number = 0;
  for (; at < n.size(); ++at) {
    if (n[at] < '0' || n[at] > '9') return 0;
    number = number * 10 + static_cast<UINT>(n[at] - '0');
  }
  return ::IsValidCodePage(number) ? number : 0;
}

bool singleByte(UINT cp) {
  CPINFO info{};
  return cp != CP_UTF8 && ::GetCPInfo(cp, &info) && info.MaxCharSize == 1;
}

// Appends UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
void appendWide(std::string& out, const wchar_t* w, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t u = static_cast<char16_t>(w[i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && static_cast<char16_t>(w[i + 1]) >= 0xDC00 &&
        static_cast<char16_t>(w[i + 1]) <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (static_cast<char16_t>(w[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += kReplacementUtf8;
    } else {
      appendUtf8(out, u);
    }
  }
}

// One character of UTF-8 at `at`, moving past it; -1 for a byte that starts
// no valid character, moving past it and the continuation bytes that follow
// (so that one bad character is one replacement, as iconv has it).
long nextCharacter(std::string_view s, std::size_t& at) {
  const long c = nextUtf8(s, at);
  if (c < 0)
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
  return c;
}

// One character's bytes in `cp`; empty when the code page has no such
// character (no best-fit look-alikes: "ő" is not "o").
std::string encodeOne(UINT cp, char32_t c, bool sbcs) {
  // The controls 0x80..0x9F stand for the bytes a single-byte code page
  // leaves undefined; they are no characters of it.
  if (sbcs && c >= 0x80 && c <= 0x9F) return {};
  wchar_t w[2];
  int n = 1;
  if (c >= 0x10000) {
    w[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    w[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    n = 2;
  } else {
    w[0] = static_cast<wchar_t>(c);
  }
  char buf[8];
  BOOL usedDefault = FALSE;
  const int got = ::WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, n, buf, sizeof buf, nullptr,
                                        &usedDefault);
  if (got <= 0 || usedDefault) return {};
  return std::string(buf, static_cast<std::size_t>(got));
}

// The bytes of one character at `at` in a multi-byte code page: 1 or 2.
std::size_t charLength(UINT cp, std::string_view s, std::size_t at) {
  return at + 1 < s.size() && ::IsDBCSLeadByteEx(cp, static_cast<BYTE>(s[at])) ? 2 : 1;
}

// Bytes of `cp` to UTF-16; false when the system finds an invalid sequence.
bool toWide(UINT cp, std::string_view bytes, std::wstring& out) {
  if (bytes.empty()) {
    out.clear();
    return true;
  }
  const int n = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return false;
  out.assign(static_cast<std::size_t>(n), L'\0');
  return ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                               out.data(), n) == n;
}

}  // namespace

namespace detail {

std::string convertToUtf8(std::string_view bytes, const char* codePage) {
  const UINT cp = numberOf(codePage);
  if (cp == 0) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  if (cp == CP_UTF8) {
    for (std::size_t at = 0; at < bytes.size();) {
      const long c = nextCharacter(bytes, at);
      if (c < 0)
        out += kReplacementUtf8;
      else
        appendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
  }
  const bool sbcs = singleByte(cp);
  std::wstring wide;
  if (sbcs) {
    // Byte by byte: one byte is one character, and an undefined byte (one
    // the system's table gives a control 0x80..0x9F for) is a replacement.
    for (char b : bytes) {
      const auto u = static_cast<unsigned char>(b);
      if (u < 0x80) {
        out += b;
        continue;
      }
      if (!toWide(cp, std::string_view(&b, 1), wide) || wide.empty() ||
          (wide.size() == 1 && wide[0] >= 0x80 && wide[0] <= 0x9F)) {
        out += kReplacementUtf8;
        continue;
      }
      appendWide(out, wide.data(), wide.size());
    }
    return out;
  }
  if (toWide(cp, bytes, wide)) {
    appendWide(out, wide.data(), wide.size());
    return out;
  }
  // An invalid sequence somewhere: character by character, a bad one replaced.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t len = charLength(cp, bytes, at);
    if (toWide(cp, bytes.substr(at, len), wide)) {
      appendWide(out, wide.data(), wide.size());
      at += len;
    } else {
      out += kReplacementUtf8;
      at += 1;
    }
  }
  return out;
}

std::string convertFromUtf8(std::string_view utf8, const char* codePage) {
  const UINT cp = numberOf(codePage);
  if (cp == 0) return std::string(utf8);
  const bool sbcs = singleByte(cp);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const long c = nextCharacter(utf8, at);
    if (c < 0) {
      out += '?';
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (cp == CP_UTF8) {
      appendUtf8(out, static_cast<char32_t>(c));
    } else {
      const std::string bytes = encodeOne(cp, static_cast<char32_t>(c), sbcs);
      out += bytes.empty() ? std::string("?") : bytes;
    }
  }
  return out;
}

}  // namespace detail
}  // namespace kit
#endif
