// Text in tables and files is bytes in a single-byte code page; the screen
// wants UTF-8. One interface, the system's conversion behind it: iconv on
// POSIX (CodePage_iconv.cpp), MultiByteToWideChar and WideCharToMultiByte on
// Windows (CodePage_windows.cpp). Both give the same bytes: the few bytes a
// single-byte code page leaves undefined (0x81 in Windows-1252, say) do not
// convert, whatever the system's own table makes of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// The iconv name for a DBF code-page mark; Windows-1252 when 0 or unknown.
const char* codePageForMark(unsigned char mark);

// Bytes in `codePage` (an iconv name such as "CP1252", "CP437", "CP850") to
// UTF-8. Bytes that do not convert become U+FFFD.
std::string toUtf8(std::string_view bytes, const char* codePage = "CP1252");
// UTF-8 to the code page; characters that do not exist there become '?'.
std::string fromUtf8(std::string_view utf8, const char* codePage = "CP1252");
// Bytes in code page `from` to code page `to`, as toUtf8 then fromUtf8 would
// make them; unchanged when `from` is empty or the same as `to`.
std::string recode(std::string_view bytes, const std::string& from, const char* to);

// One character as UTF-8, appended.
void appendUtf8(std::string& out, char32_t c);
// Decodes one character of strict UTF-8 at `at`, moving past it; -1 for a
// byte that starts no valid character (it is passed over alone).
long nextUtf8(std::string_view s, std::size_t& at);

namespace detail {
// The system's conversion of text that is not plain ASCII.
std::string convertToUtf8(std::string_view bytes, const char* codePage);
std::string convertFromUtf8(std::string_view utf8, const char* codePage);
}  // namespace detail

}  // namespace kit
