// The operating-system services the kit needs, behind one small interface:
// the debug channel, the network user name, the host address, disk space and
// files with sharing modes. One implementation per system (Os_posix.cpp,
// Os_windows.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kit::os {

struct DiskSpace {
  bool ok = false;
  std::uint64_t freeBytes = 0;   // available to this user
  std::uint64_t totalBytes = 0;
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint64_t freeClusters = 0;
  std::uint64_t totalClusters = 0;
};

class Services {
 public:
  virtual ~Services() = default;
  // Sends one message to the system's debug channel (standard error on POSIX,
  // the debug-string channel on Windows).
  virtual void debugOutput(std::string_view text) = 0;
  // The login name of the user running the program; "" when unknown.
  virtual std::string networkUserName() = 0;
  // The host's first IPv4 address in dotted form; "" when none.
  virtual std::string hostAddress() = 0;
  // Space on the volume that holds path.
  virtual DiskSpace diskSpace(const std::string& path) = 0;
};

// The services of the system the program runs on.
Services& services();

}  // namespace kit::os
