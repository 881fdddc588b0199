// Helpers shared by the table tests: the sample shop and fixture paths,
// copies of tables into scratch folders, child processes and the keys listings of fixtures.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/SampleShop.h"
#include "tests/support/TestSupport.h"

namespace tabletest {

// A file of the other programs' tables in ../shared/fixtures.
inline std::string fixture(const std::string& relative) {
  return (testing_support::fixturesDir() / relative).string();
}

// A table of the sample shop (no extension: TABLE.dbf and its companions).
inline std::string shopTable(const std::string& name) { return (sampleshop::dir() / name).string(); }

// Copies BASE.dbf and its .cdx/.fpt (when present) into `dir`, under the
// names given (letter case as asked).
inline void copyTable(const std::string& base, const std::string& dir, const std::string& newBase) {
  namespace fs = std::filesystem;
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    const fs::path from = base + ext;
    if (!fs::exists(from)) continue;
    std::string suffix = ext;
    if (!newBase.empty() && std::isupper(static_cast<unsigned char>(newBase.back())))
      for (char& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const fs::path to = fs::path(dir) / (newBase + suffix);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  }
}

// One tag of a fixture's keys listing.
struct ExpectedTag {
  std::string name, key, forExpr;
  bool unique = false, descending = false;
  // (recno, key as JSON: text, number or "YYYYMMDD")
  std::vector<std::pair<std::uint32_t, QJsonValue>> entries;
};

inline std::vector<ExpectedTag> loadKeys(const std::string& jsonPath) {
  QFile f(QString::fromStdString(jsonPath));
  std::vector<ExpectedTag> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QJsonObject t = it.value().toObject();
    ExpectedTag e;
    e.name = it.key().toStdString();
    e.key = t["key"].toString().toStdString();
    e.forExpr = t["for"].toString().toStdString();
    e.unique = t["unique"].toBool();
    e.descending = t["descending"].toBool();
    for (const auto& entry : t["entries"].toArray()) {
      const QJsonArray pair = entry.toArray();
      e.entries.push_back({static_cast<std::uint32_t>(pair[0].toInt()), pair[1]});
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Runs fn in a child process; returns its exit status (fn's result).
inline int inChild(const std::function<int()>& fn) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = fn();
    } catch (...) {
      rc = 99;
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A child process running alongside the test, with a pipe to tell the
// parent when it is ready.
class Companion {
 public:
  explicit Companion(const std::function<int(int readyFd)>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int rc = 1;
      try {
        rc = fn(fds[1]);
      } catch (...) {
        rc = 99;
      }
      ::_exit(rc);
    }
    ::close(fds[1]);
    readFd_ = fds[0];
  }
  ~Companion() {
    if (pid_ > 0) wait();
    if (readFd_ >= 0) ::close(readFd_);
  }
  // Waits for the child's first signal byte; false when it ended first.
  bool waitReady() {
    char c;
    return ::read(readFd_, &c, 1) == 1;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  static void signalReady(int fd) {
    const char c = 'r';
    [[maybe_unused]] const auto n = ::write(fd, &c, 1);
  }

 private:
  pid_t pid_ = -1;
  int readFd_ = -1;
};

// Runs a command line through the shell, with its output in files.
struct RunResult {
  int status = -1;
  std::string out, err;
};

inline RunResult runCommand(const std::string& command, const std::string& scratchFolder) {
  const std::string outPath = scratchFolder + "/cmd.out";
  const std::string errPath = scratchFolder + "/cmd.err";
  const int raw = std::system((command + " >'" + outPath + "' 2>'" + errPath + "'").c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
  r.out = testing_support::readFile(outPath);
  r.err = testing_support::readFile(errPath);
  return r;
}

inline std::string dbftoolPath() { return std::string(QUOREL_BINARY_DIR) + "/tools/dbftool/dbftool"; }

}  // namespace tabletest
