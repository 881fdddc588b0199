#ifndef _WIN32
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Os.h"

namespace kit::os {
namespace {

class PosixServices final : public Services {
 public:
  void debugOutput(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

  std::string networkUserName() override {
    if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* login = getlogin()) return login;
    return {};
  }

  std::string hostAddress() override {
    // The host's own name first, as the Windows resolver would answer it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      addrinfo* res = nullptr;
      if (getaddrinfo(host, nullptr, &hints, &res) == 0 && res) {
        char buf[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
        inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
        freeaddrinfo(res);
        if (std::string(buf) != "127.0.1.1") return buf;
      }
    }
    // Else the first up, non-loopback IPv4 interface, then loopback.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string first, loopback;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
      char buf[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, buf,
                sizeof buf);
      if (i->ifa_flags & IFF_LOOPBACK) {
        if (loopback.empty()) loopback = buf;
      } else if (first.empty()) {
        first = buf;
      }
    }
    freeifaddrs(list);
    return first.empty() ? loopback : first;
  }

  DiskSpace diskSpace(const std::string& path) override {
    DiskSpace d;
    struct statvfs st {};
    if (statvfs(path.c_str(), &st) != 0) return d;
    d.ok = true;
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    d.freeBytes = static_cast<std::uint64_t>(st.f_bavail) * unit;
    d.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * unit;
    d.bytesPerSector = 512;
    d.sectorsPerCluster = static_cast<std::uint32_t>(unit / 512 ? unit / 512 : 1);
    d.freeClusters = st.f_bavail;
    d.totalClusters = st.f_blocks;
    return d;
  }
};

}  // namespace

Services& services() {
  static PosixServices instance;
  return instance;
}

}  // namespace kit::os
#endif
