// The databases of the SQL route's tests: SQLite files through the SQLite
// ODBC driver, and the PostgreSQL server that the test command starts
// (scripts/pg-test-server.sh, a CTest fixture) through Debian's PostgreSQL
// ODBC driver, on a Unix socket in QUOREL_PG_DIR.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace sqltest {

inline std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Run {
  int status = -1;
  std::string out, err;
};

// A command line through the shell, its output collected.
inline Run shell(const std::string& command, const testing_support::ScratchDir& scratch) {
  static std::atomic<int> n{0};
  const std::string base = scratch.file("cmd" + std::to_string(++n));
  const int raw = std::system((command + " >" + quote(base + ".out") + " 2>" + quote(base + ".err")).c_str());
  Run r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
  r.out = testing_support::readFile(base + ".out");
  r.err = testing_support::readFile(base + ".err");
  return r;
}

inline std::string binary(const std::string& relative) { return std::string(QUOREL_BINARY_DIR) + "/" + relative; }
inline std::string dbftool() { return binary("tools/dbftool/dbftool"); }
inline std::string lookupTool() { return binary("tools/quorel-lookup/quorel-lookup"); }

// ---- PostgreSQL

// The server's folder (the build folder's pgtest links to it under /tmp).
inline std::string pgDir() {
  std::error_code ec;
  const auto real = std::filesystem::canonical(QUOREL_PG_DIR, ec);
  return ec ? std::string(QUOREL_PG_DIR) : real.string();
}
inline bool pgRunning() { return std::filesystem::exists(pgDir() + "/.s.PGSQL.5432"); }
inline std::string pgPassword() {
  std::string p = testing_support::readFile(pgDir() + "/password");
  while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
  return p;
}
inline std::string pgConnect(const std::string& database, const std::string& password = pgPassword()) {
  return "DRIVER={PostgreSQL Unicode};Servername=" + pgDir() + ";Port=5432;Database=" + database +
         ";UID=quorel;PWD=" + password;
}
// psql on the test server; the password through the environment.
inline std::string psql(const std::string& database) {
  return "PGPASSWORD=" + quote(pgPassword()) + " psql -X -q -v ON_ERROR_STOP=1 -h " + quote(pgDir()) +
         " -p 5432 -U quorel -d " + database;
}
inline std::string pgServer(const std::string& what) {
  return "bash " + quote(std::string(QUOREL_SOURCE_DIR) + "/scripts/pg-test-server.sh") + " " + what + " " +
         quote(pgDir());
}

// A database of its own for one test: its name, made empty.
inline std::string newPgDatabase(const testing_support::ScratchDir& scratch) {
  std::random_device rd;
  const std::string name = "t" + std::to_string(rd()) + std::to_string(rd());
  const Run r = shell(psql("postgres") + " -c " + quote("CREATE DATABASE " + name), scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  return name;
}

// ---- both

enum class Backend { Sqlite, Postgresql };
inline const char* backendName(Backend b) { return b == Backend::Sqlite ? "sqlite" : "postgresql"; }

// An empty database of the backend, made for the test: the connection text
// and the shell command that runs a script (standard input) on it.
struct Database {
  Backend backend;
  std::string connect;
  std::string runScript;
};

inline Database newDatabase(Backend b, const testing_support::ScratchDir& scratch, const std::string& tag) {
  if (b == Backend::Sqlite) {
    const std::string file = scratch.file(tag + ".db");
    return {b, "DRIVER=SQLite3;Database=" + file, "sqlite3 -bail " + quote(file)};
  }
  const std::string name = newPgDatabase(scratch);
  return {b, pgConnect(name), psql(name)};
}

// Runs SQL text on the database; the test fails when it does not run.
inline void execute(const Database& db, const std::string& sql, const testing_support::ScratchDir& scratch) {
  static std::atomic<int> n{0};
  const std::string file = scratch.file("script" + std::to_string(++n) + ".sql");
  testing_support::writeFile(file, sql);
  const Run r = shell(db.runScript + " < " + quote(file), scratch);
  ASSERT_EQ(r.status, 0) << r.err << "\n" << sql.substr(0, 2000);
}

// Loads a DBF table into the database with `dbftool sql`.
inline void loadTable(const Database& db, const std::string& dbf, const testing_support::ScratchDir& scratch) {
  const Run script = shell(quote(dbftool()) + " sql " + quote(dbf) + " --dialect " + backendName(db.backend), scratch);
  ASSERT_EQ(script.status, 0) << script.err;
  execute(db, script.out, scratch);
}

// Skips the test when the PostgreSQL server of the test command is not up
// (the test program run by hand, without CTest's fixture).
#define REQUIRE_PG(backend)                                                                        \
  do {                                                                                              \
    if ((backend) == ::sqltest::Backend::Postgresql && !::sqltest::pgRunning())                     \
      GTEST_SKIP() << "no PostgreSQL test server in " << ::sqltest::pgDir() << " (run through ctest)"; \
  } while (0)

}  // namespace sqltest
