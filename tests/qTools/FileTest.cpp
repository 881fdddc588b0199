/*
 * Exercises qFile, a buffered file object with a byte position (nRecNo), a length nLen and a last
 * error nError. It is opened by New, which creates a missing file, or by Create, and closed by
 * Close. Numeric reads past the end give -1, and text reads give what is left. Count and Seek are
 * checked at offsets around the 2048-byte buffer edges against a plain whole-string count.
 * DelBytes and InsBytes go through a temporary file named by tempNameFor, and must leave file,
 * position and mode unchanged when any step fails. Sharing bits in the open mode are checked to
 * conflict between two handles with Windows error codes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Os.h"
#include "tests/qTools/SessionsSupport.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qFile.h"

using qtools::qFile;
using sessions_test::pattern;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Counts occurrences without overlap: after each match the next search starts past it, so "aaa"
// holds one "aa" and "aaaa" two. Count is compared against this result.
std::int64_t wholeFileCount(const std::string& hay, const std::string& needle) {
  std::int64_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size()))
    ++n;
  return n;
}

// Overwrites rather than inserts each text at its offset, so the pattern keeps its size. Where two
// texts overlap, the later one wins.
std::string withInserts(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& inserts) {
  std::string s = pattern(size);
  for (const auto& [at, text] : inserts) s.replace(at, text.size(), text);
  return s;
}

}  // namespace

// New on a missing path creates an empty file, open with no error. In it the position is both at
// the beginning and at the end, the buffer defaults to 2048 bytes, and Close resets hFile to 0.
TEST(qFileBasics, NewOnMissingFileCreatesItEmpty) {
  testing_support::ScratchDir dir("qfile");
  qFile f;
  f.New(dir.file("new.bin"));
  EXPECT_TRUE(f.Open());
  EXPECT_EQ(f.nError, 0);
  EXPECT_EQ(f.nLen, 0);
  EXPECT_TRUE(f.lEoF());
  EXPECT_TRUE(f.lBoF());
  EXPECT_EQ(f.nBufferLen, 2048);
  f.Close();
  EXPECT_EQ(f.hFile, 0);
  EXPECT_TRUE(fs::exists(dir.file("new.bin")));
  EXPECT_EQ(fs::file_size(dir.file("new.bin")), 0u);
}

TEST(qFileBasics, WordsAndBytesAreLittleEndianAndShortReadsGiveMinusOne) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("w.bin");
  {
    qFile f;
    f.Create(path, 2);
    // Each Put returns the byte count written. 258 = 0x0102 is stored low byte first, as 02 01. A
    // byte keeps its value mod 256: 300 gives 44 = 0x2C, and -1 gives FF.
    EXPECT_EQ(f.PutWord(258), 2);
    EXPECT_EQ(f.PutWord(-1), 2);
    EXPECT_EQ(f.PutByte(300), 1);  // modulo 256
    EXPECT_EQ(f.PutByte(-1), 1);
    EXPECT_EQ(f.PutStr("ab"), 2);
    f.End();
  }
  EXPECT_EQ(readFile(path), std::string("\x02\x01\xFF\xFF\x2C\xFF" "ab", 8));

  // nGetWord reads a signed 16-bit little-endian value: 01 80 is 0x8001, that is -32767. A
  // one-byte or empty file gives -1, the same as a real FF FF.
  const struct {
    std::string bytes;
    int word;
  } words[] = {{std::string("\xFF\xFF", 2), -1}, {std::string("\x01\x80", 2), -32767},
               {std::string("\x02\x01", 2), 258}, {std::string("\x01", 1), -1}, {"", -1}};
  for (const auto& w : words) {
    writeFile(path, w.bytes);
    qFile f;
    f.New(path);
    EXPECT_EQ(f.nGetWord(), w.word) << testing::PrintToString(w.bytes);
  }

  // The 17 bytes read in order: DWord 0x12345678, then FE FF FF FF as signed -2, then a QWord
  // whose low and high halves are both 1 (0x100000001), then the byte 9. After that, byte and
  // DWord reads give -1.
  writeFile(path, std::string("\x78\x56\x34\x12\xFE\xFF\xFF\xFF\x01\x00\x00\x00\x01\x00\x00\x00\x09", 17));
  qFile f;
  f.New(path);
  EXPECT_EQ(f.nLen, 17);
  EXPECT_EQ(f.nGetDWord(), 0x12345678);
  EXPECT_EQ(f.nGetDWord(), -2);
  EXPECT_EQ(f.nGetQWord(), 0x100000001LL);
  EXPECT_EQ(f.nGetByte(), 9);
  EXPECT_EQ(f.nGetByte(), -1);
  EXPECT_EQ(f.nGetDWord(), -1);
  // From offset 14 only 3 bytes remain, so nGetLong(8) gives the number -1. A complete 4-byte read
  // instead gives the raw bytes as text.
  f.GoTo(14);
  const kit::Value shortRead = f.nGetLong(8);
  ASSERT_TRUE(shortRead.isNumber());
  EXPECT_EQ(shortRead.asNumber(), -1);
  f.GoTo(0);
  const kit::Value raw = f.nGetLong(4);
  ASSERT_TRUE(raw.isText());
  EXPECT_EQ(raw.asText(), std::string("\x78\x56\x34\x12", 4));
  // After the 4-byte read, 13 of the 17 bytes are left. Asking for 100 returns those 13 and leaves
  // the position at the end.
  EXPECT_EQ(f.cGetStr(100).size(), 13u);
  EXPECT_TRUE(f.lEoF());
}

// Positions are 0-based byte offsets. GoTo and Skip return the new offset: 4, then 4 + 3 = 7, then
// 7 - 5 = 2. Each App call appends at the end and returns the new length: 10 + 2 = 12, + 1 = 13, +
// 2 = 15.
TEST(qFileBasics, PositioningAndAppending) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("p.bin");
  writeFile(path, "0123456789");
  qFile f;
  f.New(path, 2);
  EXPECT_EQ(f.GoTo(4), 4);
  EXPECT_EQ(f.Skip(3), 7);
  EXPECT_EQ(f.Skip(-5), 2);
  EXPECT_EQ(f.nRecNo(), 2);
  f.GoTop();
  EXPECT_TRUE(f.lBoF());
  EXPECT_EQ(f.AppStr("ab"), 12);
  EXPECT_EQ(f.AppByte(65), 13);
  EXPECT_EQ(f.AppWord(258), 15);
  f.GoBottom();
  EXPECT_EQ(f.nLen, 15);
  EXPECT_TRUE(f.lEoF());
  f.Close();
  EXPECT_EQ(readFile(path), std::string("0123456789abA\x02\x01", 15));
}

// A CR ends a line, and an LF right after it is dropped, while a lone LF stays in the text. A
// final line without a terminator is still returned, and a closing CR LF adds no empty line. The
// 1500-byte line spans several reads. At the end, ReadLine returns the empty text.
TEST(qFileBasics, ReadLineSplitsAtCrLfOnly) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("lines.txt");
  const std::string longLine(511, 'x');  // its CR is the last byte of a 512-byte read
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\nb\r\n", {"a\nb"}},              // a lone LF stays in the text
      {"\r\n\r\nc", {"", "", "c"}},
      {"a\rb", {"a", "b"}},                // a CR without LF keeps the next byte
      {longLine + "\r\nz", {longLine, "z"}},
      {longLine + "\rz", {longLine, "z"}},
      {std::string(1500, 'y') + "\r\n", {std::string(1500, 'y')}},
  };
  for (const auto& c : cases) {
    writeFile(path, c.bytes);
    qFile f;
    f.New(path);
    std::vector<std::string> got;
    while (!f.lEoF()) got.push_back(f.ReadLine());
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes.substr(0, 20));
    EXPECT_EQ(f.ReadLine(), "");
  }
}

// Count must match wholeFileCount from a start position of 123, so it scans the whole file. It
// must also put the position back to 123 afterwards.
TEST(qFileBuffered, CountMatchesAWholeFileCountAcrossBufferEdges) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("count.bin");
  struct Case {
    std::string needle;
    std::string content;
  };
  std::vector<Case> cases;
  // A CR LF at every offset around the first and second buffer edges (the
  // second buffer starts one byte back, at 2047).
  for (std::size_t at : {2040u, 2045u, 2046u, 2047u, 2048u, 2049u, 4092u, 4093u, 4094u, 4095u, 4096u})
    cases.push_back({"\r\n", withInserts(6000, {{at, "\r\n"}, {100, "\r\n"}})});
  // A text that overlaps itself, in runs across the edges: each occurrence
  // counted once, none made up of bytes already counted.
  for (std::size_t at : {2044u, 2045u, 2046u, 2047u, 4092u, 4093u})
    for (const char* run : {"aaa", "aaaa", "aaaaa"})
      cases.push_back({"aa", withInserts(5000, {{at, run}})});
  // "ababababa" holds "aba" twice without overlap, at 0 and 4. A third match would reuse bytes
  // already counted.
  cases.push_back({"aba", withInserts(5000, {{2045, "ababababa"}})});
  // One match, whose CR is byte 4095 and whose LF is byte 4096, just past two full buffers.
  cases.push_back({"\r\n", std::string(4096, '\r') + "\n"});
  cases.push_back({"\r\n", std::string("\r\n")});
  // The file is exactly 2048 bytes, and its CR LF is the last two bytes.
  cases.push_back({"\r\n", withInserts(2048, {{2046, "\r\n"}})});  // exactly one buffer
  // Longer than the buffer: no endless loop, the right count.
  const std::string big = std::string(2500, 'q') + "!";
  // The 2501-byte needle is longer than the 2048-byte buffer, yet both copies must be found.
  cases.push_back({big, withInserts(9000, {{1000, big}, {5000, big}})});

  for (const Case& c : cases) {
    writeFile(path, c.content);
    qFile f;
    f.New(path);
    // Count runs from a position away from the start, to show it scans the whole file and restores
    // the position.
    f.GoTo(123);
    EXPECT_EQ(f.Count(c.needle), wholeFileCount(c.content, c.needle))
        << "needle " << testing::PrintToString(c.needle.substr(0, 8)) << " size " << c.content.size();
    EXPECT_EQ(f.nRecNo(), 123);
  }
  writeFile(path, "");
  qFile empty;
  empty.New(path);
  // An empty file gives 0 with no needle given.
  EXPECT_EQ(empty.Count(), 0);
}

// Forward Seek finds a match starting at or after the position. Seek(text, 1) searches backward
// and needs the match to end at or before it (p + 3 <= from). A success moves to the match's first
// byte, and a failure leaves the position unchanged. Placements straddle 2048 and 4096 and also
// sit at the last three bytes (6997).
TEST(qFileBuffered, SeekFindsTextAcrossBufferEdgesBothWays) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("seek.bin");
  const std::size_t size = 7000;
  for (std::size_t at : {0u, 2045u, 2046u, 2047u, 2048u, 4093u, 4094u, 4095u, 4096u, 6997u}) {
    writeFile(path, withInserts(size, {{at, "xyz"}}));
    for (std::int64_t from : {0, 1000, 2047, 2048, 2049, 3000, 4096, 5000, 7000}) {
      qFile f;
      f.New(path);
      const auto p = static_cast<std::int64_t>(at);
      f.GoTo(from);
      const bool forward = f.Seek("xyz");
      EXPECT_EQ(forward, p >= from) << "forward at " << at << " from " << from;
      EXPECT_EQ(f.nRecNo(), forward ? p : from);
      f.GoTo(from);
      const bool backward = f.Seek("xyz", 1);
      EXPECT_EQ(backward, p + 3 <= from) << "backward at " << at << " from " << from;
      EXPECT_EQ(f.nRecNo(), backward ? p : from);
    }
  }
  // First occurrence forward, last one backward.
  writeFile(path, withInserts(size, {{1000, "xyz"}, {3000, "xyz"}, {5000, "xyz"}}));
  qFile f;
  f.New(path);
  f.GoTo(1001);
  ASSERT_TRUE(f.Seek("xyz"));
  EXPECT_EQ(f.nRecNo(), 3000);
  f.GoTo(6000);
  ASSERT_TRUE(f.Seek("xyz", 1));
  EXPECT_EQ(f.nRecNo(), 5000);
}

// The third argument picks the case rule against a file holding lowercase "abc". Mode 1 finds only
// "ABC", mode 2 only "abc", and mode 0 needs an exact match. A failure leaves the position at 0.
TEST(qFileBuffered, SeekCaseModesConvertTheFileNotTheText) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("case.bin");
  writeFile(path, withInserts(3000, {{2046, "abc"}}));
  const struct {
    const char* text;
    int mode;
    bool found;
  } cases[] = {{"ABC", 1, true}, {"abc", 1, false}, {"abc", 2, true},
               {"abc", 0, true}, {"ABC", 0, false}, {"ABC", 2, false}};
  for (const auto& c : cases) {
    qFile f;
    f.New(path);
    EXPECT_EQ(f.Seek(c.text, 0, c.mode), c.found) << c.text << " mode " << c.mode;
    EXPECT_EQ(f.nRecNo(), c.found ? 2046 : 0);
  }
}

// DelBytes removes bytes at the position, and InsBytes inserts that many blanks there. Both keep
// the position, except inserting at the end, which leaves it after the blanks (5000 + 3 = 5003). A
// delete past the end just cuts the file at the position. The open object and the file on disk
// must both show the result, and no temporary file may remain.
TEST(qFileRewrite, DelBytesAndInsBytesInAFolderWithADot) {
  testing_support::ScratchDir dir("qfile");
  const fs::path folder = dir.path() / "shop.data";
  fs::create_directories(folder);
  const std::string path = (folder / "datos.bin").string();
  const std::string original = pattern(5000);

  const struct {
    const char* what;
    std::int64_t at;
    std::int64_t del;  // bytes to delete, or
    std::int64_t ins;  // bytes to insert
    std::string expected;
    std::int64_t position;
  } cases[] = {
      {"delete in the middle", 2000, 100, 0, original.substr(0, 2000) + original.substr(2100), 2000},
      {"delete across the buffer edge", 2040, 20, 0, original.substr(0, 2040) + original.substr(2060), 2040},
      {"delete the first byte", 0, 1, 0, original.substr(1), 0},
      {"delete the last byte", 4999, 1, 0, original.substr(0, 4999), 4999},
      {"delete past the end", 4990, 50, 0, original.substr(0, 4990), 4990},
      {"insert in the middle", 2047, 0, 3, original.substr(0, 2047) + "   " + original.substr(2047), 2047},
      {"insert at the start", 0, 0, 5000, std::string(5000, ' ') + original, 0},
      {"insert at the end", 5000, 0, 3, original + "   ", 5003},
  };
  for (const auto& c : cases) {
    writeFile(path, original);
    qFile f;
    // 2 | 64 is the writer mode with the 64 sharing bit, as in the sharing test.
    f.New(path, 2 | 64);
    f.GoTo(c.at);
    const bool ok = c.del ? f.DelBytes(c.del) : f.InsBytes(c.ins);
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(f.nLen, static_cast<std::int64_t>(c.expected.size())) << c.what;
    EXPECT_EQ(f.nRecNo(), c.position) << c.what;
    // Reading through the object sees the new contents too.
    f.GoTop();
    EXPECT_EQ(f.cGetStr(20000), c.expected) << c.what;
    f.Close();
    EXPECT_EQ(readFile(path), c.expected) << c.what;
    EXPECT_FALSE(fs::exists(folder / "datos.#$#")) << c.what;
  }
  // Nothing was written where a name cut at the folder's dot would point.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // tempNameFor replaces the file's own extension and ignores dots in folder names. A name without
  // an extension gets ".#$#" appended. A name that already ends in ".#$#" gets a second one, so
  // the temporary file never takes the file's own name.
  EXPECT_EQ(qFile::tempNameFor(path), (folder / "datos.#$#").string());
  EXPECT_EQ(qFile::tempNameFor("/a.b/plain"), "/a.b/plain.#$#");
  EXPECT_EQ(qFile::tempNameFor("/a.b/x.#$#"), "/a.b/x.#$#.#$#");
}

TEST(qFileRewrite, NothingIsLostWhenTheRewriteFails) {
  testing_support::ScratchDir dir("qfile");
  const fs::path folder = dir.path() / "v1.2";
  fs::create_directories(folder);
  const std::string path = (folder / "datos.bin").string();
  const std::string original = pattern(5000);

  {  // The temporary file cannot be made: a folder has its name.
    writeFile(path, original);
    // A folder at the temporary name makes creating the temporary file fail. Both calls then
    // return false with mode, position and contents unchanged.
    fs::create_directory(folder / "datos.#$#");
    qFile f;
    f.New(path, 2);
    f.GoTo(100);
    EXPECT_FALSE(f.DelBytes(10));
    EXPECT_FALSE(f.InsBytes(10));
    EXPECT_EQ(f.nMode, 2);
    EXPECT_EQ(f.nRecNo(), 100);
    f.GoTop();
    EXPECT_EQ(f.cGetStr(6000), original);
    f.Close();
    EXPECT_EQ(readFile(path), original);
    fs::remove(folder / "datos.#$#");
  }
  {  // The rename fails, for root too: the file's name is now a folder.
    writeFile(path, original);
    qFile f;
    f.New(path, 2);
    // With the handle open, the file is moved away and a folder takes its name, so the final
    // rename cannot land. The handle still reads the original bytes, and they stay in moved.bin.
    fs::rename(path, folder / "moved.bin");
    fs::create_directory(path);
    f.GoTo(2000);
    EXPECT_FALSE(f.DelBytes(10));
    EXPECT_FALSE(f.InsBytes(10));
    EXPECT_EQ(f.nRecNo(), 2000);
    EXPECT_FALSE(fs::exists(folder / "datos.#$#"));
    f.GoTop();
    EXPECT_EQ(f.cGetStr(6000), original);  // the object still has the file
    f.Close();
    EXPECT_EQ(readFile((folder / "moved.bin").string()), original);
    fs::remove(path);
  }
  {  // Another handle has the file open: it is not replaced under it.
    writeFile(path, original);
    qFile other;
    // A second open handle makes both rewrites fail. Once it closes, the same DelBytes succeeds
    // and removes bytes 10 to 14.
    other.New(path, 0 | 64);
    qFile f;
    f.New(path, 2 | 64);
    f.GoTo(10);
    EXPECT_FALSE(f.DelBytes(5));
    EXPECT_FALSE(f.InsBytes(5));
    other.Close();
    EXPECT_TRUE(f.DelBytes(5));
    f.Close();
    EXPECT_EQ(readFile(path), original.substr(0, 10) + original.substr(15));
  }
  {  // Nothing to delete at the end; no count.
    writeFile(path, "abc");
    qFile f;
    f.New(path, 2);
    // A zero delete count and a negative insert count return false. At offset 3, the end,
    // DelBytes(2) returns true but removes nothing.
    EXPECT_FALSE(f.DelBytes(0));
    EXPECT_FALSE(f.InsBytes(-1));
    f.GoBottom();
    f.GoTo(3);
    EXPECT_TRUE(f.DelBytes(2));
    f.Close();
    EXPECT_EQ(readFile(path), "abc");
  }
}

// Handle a opens with `first`, then b with `second`. Low bits 0, 1 and 2 are access, with 1
// write-only and 2 a writer. 16, 32, 48 and 64 are sharing choices: 16 exclusive, 32 deny write,
// 48 deny read. A refused open sets nError to 32. After both close, every `second` mode opens.
TEST(qFileSharing, ModesConflictAsOnWindowsBetweenTwoHandles) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("shared.bin");
  writeFile(path, "data");
  const struct {
    int first;
    int second;
    bool secondOpens;
  } cases[] = {
      {0 | 16, 0 | 64, false},  // exclusive keeps everyone out
      {0 | 16, 0 | 0, false},
      {0 | 64, 0 | 16, false},  // and cannot be had while anyone has it
      {0 | 64, 2 | 64, true},
      {0 | 0, 0 | 0, true},
      {0 | 32, 0 | 64, true},   // deny write lets readers in
      {0 | 32, 0 | 32, true},
      {0 | 32, 2 | 64, false},  // but not writers
      {2 | 64, 0 | 32, false},  // nor can it deny a writer already there
      {0 | 48, 0 | 64, false},  // deny read
      {0 | 48, 1 | 64, true},
      {1 | 48, 1 | 64, true},   // write-only handles take part too
      {1 | 32, 1 | 64, false},
      {1 | 64, 0 | 16, false},
  };
  for (const auto& c : cases) {
    qFile a;
    a.New(path, c.first);
    ASSERT_TRUE(a.Open()) << c.first;
    qFile b;
    b.New(path, c.second);
    EXPECT_EQ(b.Open(), c.secondOpens) << c.first << " then " << c.second;
    EXPECT_EQ(b.nError, c.secondOpens ? 0 : 32) << c.first << " then " << c.second;
    a.Close();
    b.Close();
    qFile again;
    again.New(path, c.second);
    EXPECT_TRUE(again.Open()) << "after closing, " << c.second;
  }
}

// While an exclusive handle holds the file, fileInUse is true. removeFile and createFile both fail
// with 32, a qFile Create fails to open, and FWRITETEXT returns a negative value, so the text
// stays. After Close, each of these succeeds.
TEST(qFileSharing, AHeldFileIsNeitherDeletedNorEmptied) {
  testing_support::ScratchDir dir("qfile");
  const std::string path = dir.file("held.bin");
  writeFile(path, "keep me");
  qFile holder;
  holder.New(path, 0 | 16);
  ASSERT_TRUE(holder.Open());

  auto& os = kit::os::services();
  EXPECT_TRUE(os.fileInUse(path));
  EXPECT_EQ(os.removeFile(path), 32);
  int error = 0;
  EXPECT_LT(os.createFile(path, 0, error), 0);
  EXPECT_EQ(error, 32);
  qFile creator;
  creator.Create(path);
  EXPECT_FALSE(creator.Open());
  EXPECT_EQ(creator.nError, 32);
  EXPECT_LT(qtools::FWRITETEXT(path, "other"), 0);
  EXPECT_EQ(readFile(path), "keep me");

  holder.Close();
  EXPECT_FALSE(os.fileInUse(path));
  EXPECT_GT(qtools::FWRITETEXT(path, "other"), 0);
  EXPECT_EQ(readFile(path), "other");
  EXPECT_EQ(os.removeFile(path), 0);
  EXPECT_FALSE(fs::exists(path));
}

// Open errors use Windows codes: 2 for a missing file, 3 when its folder is missing too, 5 for a
// folder. A qFile whose New failed has a negative hFile. Its reads, writes, searches and rewrites
// then return empty or failing values without raising.
TEST(qFileSharing, OpenErrorsUseWindowsCodes) {
  testing_support::ScratchDir dir("qfile");
  int error = 0;
  auto& os = kit::os::services();
  EXPECT_LT(os.openFile(dir.file("missing"), 0, error), 0);
  EXPECT_EQ(error, 2);
  EXPECT_LT(os.openFile(dir.file("no/such/folder"), 0, error), 0);
  EXPECT_EQ(error, 3);  // the folder is missing too: path not found, as Windows answers
  EXPECT_LT(os.openFile(dir.str(), 0, error), 0);  // a folder is not a file
  EXPECT_EQ(error, 5);
  qFile f;
  f.New(dir.file("no/such/folder"));
  EXPECT_LT(f.hFile, 0);
  EXPECT_NE(f.nError, 0);
  EXPECT_EQ(f.cGetStr(5), "");
  EXPECT_EQ(f.nGetWord(), -1);
  EXPECT_EQ(f.PutStr("x"), 0);
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_EQ(f.Count(), 0);
  EXPECT_FALSE(f.Seek("x"));
  EXPECT_FALSE(f.DelBytes(1));
}
