// Text in tables and files is bytes in a single-byte code page; the screen
// wants UTF-8. Conversion goes through iconv.
#pragma once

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

}  // namespace kit
