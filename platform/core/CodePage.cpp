#include "platform/core/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kit {

const char* codePageForMark(unsigned char mark) {
  switch (mark) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x03: return "CP1252";
    case 0x64: return "CP852";
    case 0x65: return "CP866";
    case 0x66: return "CP865";
    case 0x67: return "CP861";
    case 0x6A: return "CP737";
    case 0x6B: return "CP857";
    case 0x78: return "CP950";
    case 0x79: return "CP949";
    case 0x7A: return "CP936";
    case 0x7B: return "CP932";
    case 0x7C: return "CP874";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCA: return "CP1254";
    case 0xCB: return "CP1253";
    default: return "CP1252";
  }
}

namespace {

// One converter per direction and code page, reused (iconv_open is costly).
class Converters {
 public:
  ~Converters() {
    for (const auto& [key, cd] : cache_)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t get(const std::string& to, const std::string& from) {
    std::lock_guard lock(mutex_);
    const std::string key = to + "<" + from;
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
    return it->second;
  }
  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, iconv_t> cache_;
};

Converters& converters() {
  static Converters c;
  return c;
}

std::string convert(std::string_view in, const std::string& to, const std::string& from,
                    std::string_view replacement) {
  iconv_t cd = converters().get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::lock_guard lock(converters().mutex());
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or incomplete sequence: replace one byte and go on.
      out += replacement;
      std::size_t skip = 1;
      if (from == "UTF-8")  // the whole character, not just its first byte
        while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string toUtf8(std::string_view bytes, const char* codePage) {
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) return std::string(bytes);
  return convert(bytes, "UTF-8", codePage, "\xEF\xBF\xBD");
}

std::string fromUtf8(std::string_view utf8, const char* codePage) {
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) return std::string(utf8);
  return convert(utf8, codePage, "UTF-8", "?");
}

std::string recode(std::string_view bytes, const std::string& from, const char* to) {
  if (from.empty() || from == to) return std::string(bytes);
  return fromUtf8(toUtf8(bytes, from.c_str()), to);
}

}  // namespace kit
