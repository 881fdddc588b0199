// Code pages through iconv (POSIX systems).
#ifndef _WIN32
#include <iconv.h>

#include "platform/core/CodePage.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kit {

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

namespace detail {

std::string convertToUtf8(std::string_view bytes, const char* codePage) {
  return convert(bytes, "UTF-8", codePage, "\xEF\xBF\xBD");
}

std::string convertFromUtf8(std::string_view utf8, const char* codePage) {
  return convert(utf8, codePage, "UTF-8", "?");
}

}  // namespace detail
}  // namespace kit
#endif
