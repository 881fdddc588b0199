/*
 * Checks qBitacora, a per-day log file kept in a Bitacoras folder under the folder that the
 * UsersFolderTest fixture prepares. The log stamps its heading and each entry with the wall clock,
 * so each test takes timestamps before and after the calls. It then accepts any text that `during`
 * builds for a second in that window: firstLine builds headings and clockOnly builds entry
 * prefixes. Every file is expected to end in exactly one \x1A byte. Action appends before that
 * byte, and Reset starts the file again from a heading.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform/core/Path.h"
#include "tests/qTools/SessionsSupport.h"
#include "qTools/Source/qBitacora.h"

using qtools::qBitacora;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Formats seconds since midnight as hh:mm:ss; 3725 gives 01:02:05.
std::string hms(int secs) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

// Every text `make` gives for a second between the two instants.
std::set<std::string> during(const kit::Timestamp& from, const kit::Timestamp& to,
                             std::string (*make)(const kit::Date&, int)) {
  std::set<std::string> out;
  // Across midnight only the two end instants are produced, each with its own date, so a heading
  // must carry one of those two exact seconds.
  if (from.julian != to.julian) {  // across midnight
    out.insert(make(from.date(), from.millis / 1000));
    out.insert(make(to.date(), to.millis / 1000));
    return out;
  }
  // Same day: every whole second from start to end inclusive, so a window from 10:00:00.900 to
  // 10:00:01.100 allows both 10:00:00 and 10:00:01.
  for (int s = from.millis / 1000; s <= to.millis / 1000; ++s) out.insert(make(from.date(), s));
  return out;
}

// Builds the heading: month/day/two-digit year, a dash, the clock and CRLF; 31 Dec 2024 at 3725 s
// gives 12/31/24-01:02:05.
std::string firstLine(const kit::Date& d, int secs) {
  int y, m, day;
  d.ymd(y, m, day);
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", m, day, y % 100);
  // The literal is split after \xE1 so the following letter is not read as another hex digit of
  // the escape, which keeps that letter a single byte.
  return std::string("Bit\xE1" "cora: ") + date + "-" + hms(secs) + "\r\n";
}

std::string clockOnly(const kit::Date&, int secs) { return hms(secs); }

class BitacoraTest : public sessions_test::UsersFolderTest {
 protected:
  // The fixture's folder, reached through dir, is where the Bitacoras folder is expected.
  BitacoraTest() : UsersFolderTest("log") {}
};

}  // namespace

TEST_F(BitacoraTest, NewStartsTheDaysFileWithItsFirstLineInWindows1252) {
  // The two timestamps bound the clock the heading may carry.
  const kit::Timestamp before = kit::Timestamp::now();
  qBitacora log("Quorel1");
  const kit::Timestamp after = kit::Timestamp::now();
  EXPECT_EQ(log.cFileLog, "Quorel1(" + sessions_test::isoToday() + ").txt");
  // cDir ends with the platform separator so a file name can be appended directly.
  EXPECT_EQ(log.cDir, dir.folder() + "Bitacoras" + kit::kPathSeparator);
  const std::string bytes =
      readFile(dir.folder() + "Bitacoras/Quorel1(" + sessions_test::isoToday() + ").txt");
  ASSERT_FALSE(bytes.empty());
  // The last byte must be the end byte and everything before it exactly one heading.
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_TRUE(during(before, after, firstLine).count(bytes.substr(0, bytes.size() - 1)))
      << testing::PrintToString(bytes);

  // A second New the same day leaves the file as it is.
  log.Action("uno");
  // Snapshot after an entry, so a second constructor that rewrote the heading would change it.
  const std::string withEntry = readFile(log.path());
  qBitacora again("Quorel1");
  EXPECT_EQ(readFile(log.path()), withEntry);

  // Without a name.
  qBitacora plain;
  // With no name the base Bitacora.txt is used as it is, so the date and another .txt follow it.
  EXPECT_EQ(plain.cFileLog, "Bitacora.txt(" + sessions_test::isoToday() + ").txt");
  EXPECT_TRUE(fs::exists(plain.path()));
}

TEST_F(BitacoraTest, ActionAppendsTimedLinesAndKeepsOneEndOfFileByte) {
  qBitacora log("Ana");
  // The heading without its end byte; entries must follow it directly.
  const std::string head = readFile(log.path()).substr(0, readFile(log.path()).size() - 1);
  const kit::Timestamp before = kit::Timestamp::now();
  // No argument, a flat array, a plain string and a nested array; their expected texts follow in
  // texts, in the same order.
  log.Action();
  log.Action(kit::Value(kit::Array{"Alta", 3}));
  log.Action("Baja de artículo");
  log.Action(kit::Value(kit::Array{"a", kit::Array{"b", "c"}, "d"}));
  const kit::Timestamp after = kit::Timestamp::now();

  const std::string bytes = readFile(log.path());
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  // One end byte only, so the one after the heading was removed before appending.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x1A'), 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  // Everything between the heading and the final end byte.
  const std::string entries = bytes.substr(head.size(), bytes.size() - head.size() - 1);
  // Every entry line is "hh:mm:ss: " and its text; the clock is one of the
  // seconds the calls ran in.
  const std::string texts[] = {"-----", "Alta 3", "Baja de artículo", "a b c\r\nd"};
  std::size_t at = 0;
  const auto clocks = during(before, after, clockOnly);
  for (const std::string& text : texts) {
    // Checked first so the substr calls below cannot start past the end.
    ASSERT_LE(at + 10, entries.size());
    EXPECT_TRUE(clocks.count(entries.substr(at, 8))) << entries.substr(at, 8);
    EXPECT_EQ(entries.substr(at + 8, 2), ": ");
    EXPECT_EQ(entries.substr(at + 10, text.size() + 2), text + "\r\n");
    // Each entry takes 8 clock bytes, colon and space, the text and CRLF: 10 + text + 2, so 18
    // bytes for Alta 3.
    at += 10 + text.size() + 2;
  }
  // No bytes may remain after the four entries.
  EXPECT_EQ(at, entries.size());
}

TEST_F(BitacoraTest, AFileWithoutEndByteIsReadWholeAndResetStartsOver) {
  qBitacora log("Luis");
  // A line without an end byte, as another writer could leave the file.
  writeFile(log.path(), "escrito por otro\r\n");
  log.Action("x");
  const std::string bytes = readFile(log.path());
  // 18 foreign bytes, 8 clock bytes, colon and space, x, CRLF and the end byte make 32, so nothing
  // of the foreign line was dropped.
  ASSERT_EQ(bytes.size(), 18u + 8 + 2 + 1 + 2 + 1);
  EXPECT_EQ(bytes.substr(0, 18), "escrito por otro\r\n");
  // From offset 26, just past the clock, only the entry's tail and the end byte remain.
  EXPECT_EQ(bytes.substr(26), ": x\r\n\x1A");

  const kit::Timestamp before = kit::Timestamp::now();
  log.Reset();
  const kit::Timestamp after = kit::Timestamp::now();
  const std::string reset = readFile(log.path());
  // After Reset the file is only a fresh heading and its end byte.
  EXPECT_TRUE(during(before, after, firstLine).count(reset.substr(0, reset.size() - 1)));
  EXPECT_EQ(reset.back(), '\x1A');

  // A log that cannot be read is not replaced by the new line alone.
  fs::remove(log.path());
  // A directory at the log's path makes reading fail; Action must leave it a directory.
  fs::create_directory(log.path());
  log.Action("y");
  EXPECT_TRUE(fs::is_directory(log.path()));
}

TEST_F(BitacoraTest, AUsersFolderThatCannotHoldTheLogIsNoFailure) {
  writeFile(dir.file("blocker"), "a file where the folder would be");
  // A plain file sits where the users folder would be, so no Bitacoras folder can be made beneath
  // it; the constructor and Action must still return, and nothing is written.
  sessions_test::setSetting("DIR_Usuarios", dir.file("blocker") + "/");
  qBitacora log("Quorel1");
  log.Action("nada");
  EXPECT_FALSE(fs::exists(log.path()));
}
