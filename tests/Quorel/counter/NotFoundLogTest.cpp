// The day's file of codes not found: its lines, several processes appending
// at once, and quorel-lookup's summary of it run as a real process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "Quorel/Source/NotFoundLog.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ScratchDir;

// Pins down the not-found log: LogNotFound appends one line per missed code to a file named for
// the timestamp's day under Bitacoras in the users folder, returning 0 on success, and
// SummariseNotFound folds such a file into one entry per code with its count and its first and
// last times. The helper at builds a Timestamp as a Julian day plus milliseconds since midnight,
// so 09:05:07 gives ((9*60+5)*60+7)*1000 = 32707000. A second test forks processes that append to
// one file at once, and the last runs the quorel-lookup tool as a child and checks the JSON lines
// it prints for a day.
kit::Timestamp at(int y, int m, int d, int hh, int mm, int ss) {
  return kit::Timestamp{kit::Date::fromYmd(y, m, d).julian, ((hh * 60 + mm) * 60 + ss) * 1000};
}

TEST(NotFoundLog, OneLineACodeInTheFileOfTheDayBesideTheActivityLogs) {
  ScratchDir users("users");
  EXPECT_EQ(quorel::LogNotFound(users.folder(), "7500000000176", at(2026, 12, 13, 9, 5, 7)), 0);
  EXPECT_EQ(quorel::LogNotFound(users.folder(), "CAF\xC9", at(2026, 12, 13, 9, 6, 0)), 0);
  EXPECT_EQ(quorel::LogNotFound(users.folder(), "7500000000176", at(2026, 12, 13, 17, 30, 59)), 0);
  EXPECT_EQ(quorel::LogNotFound(users.folder(), "A\tB\r\nC", at(2026, 12, 13, 18, 0, 0)), 0);
  // Logged a second after midnight, this line goes to the next day's file, so the 13th keeps four
  // lines and the 14th's summary has one code.
  EXPECT_EQ(quorel::LogNotFound(users.folder(), "7500000000176", at(2026, 12, 14, 0, 0, 1)), 0);

  const std::string day = quorel::NotFoundLogPath(users.folder(), kit::Date::fromYmd(2026, 12, 13));
  EXPECT_EQ(day, users.folder() + "Bitacoras/NoEncontrados(2026-12-13).txt");
  EXPECT_EQ(testing_support::readFile(day),
            "2026-12-13 09:05:07\t7500000000176\r\n"
            "2026-12-13 09:06:00\tCAF\xC9\r\n"
            "2026-12-13 17:30:59\t7500000000176\r\n"
            "2026-12-13 18:00:00\tA?B??C\r\n");
  const auto summary = quorel::SummariseNotFound(day);
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[0].cCodigo, "7500000000176");
  EXPECT_EQ(summary[0].nVeces, 2);
  EXPECT_EQ(summary[0].cPrimera, "09:05:07");
  EXPECT_EQ(summary[0].cUltima, "17:30:59");
  EXPECT_EQ(summary[1].cCodigo, "A?B??C");
  EXPECT_EQ(summary[2].nVeces, 1);
  EXPECT_EQ(quorel::SummariseNotFound(quorel::NotFoundLogPath(users.folder(), kit::Date::fromYmd(2026, 12, 14)))
                .size(),
            1u);
  // A file that does not exist summarises to an empty list, not a failure.
  EXPECT_TRUE(quorel::SummariseNotFound(users.file("none.txt")).empty());

  // A directory in the file's place is not written through.
  std::filesystem::create_directories(users.file("Bitacoras/NoEncontrados(2026-12-15).txt"));
  EXPECT_NE(quorel::LogNotFound(users.folder(), "X", at(2026, 12, 15, 8, 0, 0)), 0);
}

// Kiosks on one users folder append to one file at once: no line is lost,
// overwritten or split.
TEST(NotFoundLog, SeveralProcessesAppendingAtOnceLoseNoLine) {
  ScratchDir users("users");
  constexpr int kProcesses = 4, kLines = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kLines; ++i)
        failures += quorel::LogNotFound(users.folder(), "KIOSCO" + std::to_string(p) + "-" + std::string(40, 'x'),
                                        at(2026, 12, 13, 12, 0, i % 60)) != 0;
      // _exit ends the child without running atexit handlers or flushing stdio buffers that belong
      // to the parent test run; exit status 1 tells the parent that some append failed.
      _exit(failures ? 1 : 0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string day = quorel::NotFoundLogPath(users.folder(), kit::Date::fromYmd(2026, 12, 13));
  std::istringstream in(testing_support::readFile(day));
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
    // Each line is 20 characters of date, time and tab, the 8 of "KIOSCOp-", the 40 x's and the
    // '\r' that getline leaves, so a split or merged line would change its length.
    EXPECT_EQ(line.size(), 20u + 8 + 40 + 1) << line;
  }
  EXPECT_EQ(lines, kProcesses * kLines);
  const auto summary = quorel::SummariseNotFound(day);
  ASSERT_EQ(summary.size(), static_cast<std::size_t>(kProcesses));
  // One entry per process, each counted kLines times, shows no append was lost.
  for (const auto& c : summary) EXPECT_EQ(c.nVeces, kLines) << c.cCodigo;
}

// Runs quorel-lookup as a separate process, returns its standard output and stores its exit status
// in status.
std::string runTool(const std::vector<std::string>& args, int& status) {
  const testing_support::ToolRun run = testing_support::runQuorelLookup(args);
  status = run.status;
  return run.out;
}

TEST(NotFoundLog, QuorelLookupPrintsTheDaySummarised) {
  ScratchDir users("users");
  for (const auto& [code, ss] : std::vector<std::pair<std::string, int>>{
           {"7500000000176", 1}, {"CAF\xC9", 2}, {"7500000000176", 3}, {"0000000000000", 4}, {"7500000000176", 5}})
    ASSERT_EQ(quorel::LogNotFound(users.folder(), code, at(2026, 12, 13, 10, 0, ss)), 0);
  int status = 0;
  // The tool prints one JSON object per code, the code logged three times first, and the raw byte
  // C9 stored in the file comes out as the two UTF-8 bytes C3 89.
  EXPECT_EQ(runTool({"--not-found", users.str(), "2026-12-13"}, status),
            "{\"code\": \"7500000000176\", \"times\": 3, \"first\": \"10:00:01\", \"last\": \"10:00:05\"}\n"
            "{\"code\": \"0000000000000\", \"times\": 1, \"first\": \"10:00:04\", \"last\": \"10:00:04\"}\n"
            "{\"code\": \"CAF\xC3\x89\", \"times\": 1, \"first\": \"10:00:02\", \"last\": \"10:00:02\"}\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(runTool({"--not-found", users.str(), "2026-12-12"}, status), "");  // a day without misses
  EXPECT_EQ(status, 0);
  // A date not in YYYY-MM-DD form, or no folder and date at all, ends with status 2 and no
  // summary.
  runTool({"--not-found", users.str(), "13/12/2026"}, status);
  EXPECT_EQ(status, 2);
  runTool({"--not-found"}, status);
  EXPECT_EQ(status, 2);
}

}  // namespace
