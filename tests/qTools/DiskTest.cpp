/*
 * Exercises the qtools disk helpers on real files in scratch folders. The helpers cover folder
 * trees, whole-file reading and writing with an end-of-file byte, erasing, download promotion,
 * free-name search, name parts, binary masking, disk space and opening a folder in a file manager.
 * Several tests keep a file held through a qFile object to show that erase, write and promotion
 * leave it in place and that name search skips it. Results are checked through the returned
 * kit::Value or string and through the filesystem afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/Os.h"
#include "tests/qTools/SessionsSupport.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qFile.h"
#include "qTools/Source/qToolsDisk.h"

using namespace qtools;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

TEST(DiskFolders, MakeTreeDirCreatesEachLevelAndReportsTheLastAttempt) {
  testing_support::ScratchDir dir("disk");
  const std::string data = dir.str() + "/Data";
  fs::create_directory(data);

  // Success gives the number 0; an existing folder gives NIL with no attempt.
  const kit::Value made = QMAKETREEDIR(data + "/Logs");
  ASSERT_TRUE(made.isNumber());
  EXPECT_EQ(made.asNumber(), 0);
  EXPECT_TRUE(fs::is_directory(data + "/Logs"));
  EXPECT_TRUE(QMAKETREEDIR(data + "/Logs").isNil());

  // Several missing levels at once.
  EXPECT_EQ(QMAKETREEDIR(dir.str() + "/a/b/c").asNumber(), 0);
  EXPECT_TRUE(fs::is_directory(dir.str() + "/a/b/c"));

  // A trailing separator makes one more attempt on the folder just made,
  // and its failure is the result although the folder exists.
  const kit::Value trailing = QMAKETREEDIR(dir.str() + "/x/y/");
  ASSERT_TRUE(trailing.isNumber());
  // The code comes from the extra attempt on x/y caused by the trailing separator.
  EXPECT_EQ(trailing.asNumber(), kit::os::kErrAlreadyExists);
  EXPECT_TRUE(fs::is_directory(dir.str() + "/x/y"));

  // A file in the way: the code of the failure, no crash.
  writeFile(dir.file("plain"), "x");
  const kit::Value blocked = QMAKETREEDIR(dir.file("plain") + "/sub");
  ASSERT_TRUE(blocked.isNumber());
  // Only a nonzero code is required, not a particular one.
  EXPECT_NE(blocked.asNumber(), 0);
}

TEST(DiskFiles, ReadAndWriteWholeTextFiles) {
  testing_support::ScratchDir dir("disk");
  const std::string path = dir.file("t.txt");
  writeFile(path, "a\r\nb\r\n");
  // Lines are joined without their CRLF, so a\r\nb\r\n reads as ab.
  EXPECT_EQ(QREADFILE(path), "ab");
  writeFile(path, "uno\r\ndos");
  // A last line without CRLF is still read.
  EXPECT_EQ(QREADFILE(path), "unodos");

  // A missing file is created empty by the file object.
  EXPECT_EQ(QREADFILE(dir.file("missing.txt")), "");
  EXPECT_TRUE(fs::exists(dir.file("missing.txt")));

  QWRITEFILE(path, "l1\r\nl2\r\n");
  // Writing appends the end-of-file byte; reading does not return it.
  EXPECT_EQ(readFile(path), "l1\r\nl2\r\n\x1A");
  EXPECT_EQ(QREADFILE(path), "l1l2");
  QWRITEFILE(path, "");
  // Even empty text gets the byte.
  EXPECT_EQ(readFile(path), "\x1A");
  EXPECT_EQ(QREADFILE(path), "");

  // A held file is not replaced, and no temporary file is left behind.
  QWRITEFILE(path, "kept");
  qFile holder;
  holder.New(path, 16);
  // holder keeps t.txt open while QWRITEFILE runs.
  ASSERT_TRUE(holder.Open());
  QWRITEFILE(path, "lost");
  // The held file keeps its earlier content.
  EXPECT_EQ(readFile(path), "kept\x1A");
  holder.Close();
  // Only t.txt and missing.txt remain, so the write left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(DiskFiles, EraseAndValidDownloadRespectHeldFiles) {
  testing_support::ScratchDir dir("disk");
  const std::string folder = dir.folder();
  writeFile(folder + "f.txt", "old");
  {
    qFile holder;
    // With this mode New alone holds the file; no Open is called.
    holder.New(folder + "f.txt", 0 | 64);
    QERASE(folder + "f.txt");
    EXPECT_TRUE(fs::exists(folder + "f.txt"));
  }
  // The block's end released the holder, so this erase succeeds.
  QERASE(folder + "f.txt");
  EXPECT_FALSE(fs::exists(folder + "f.txt"));
  QERASE(folder + "never.txt");  // nothing to do

  writeFile(folder + "list.csv", "old");
  writeFile(folder + "list.csv.part", "");
  // An empty .part is ignored: the target keeps its content and the .part stays.
  QVALIDOWNLOAD(folder, "list.csv", ".part");  // empty download: nothing happens
  EXPECT_EQ(readFile(folder + "list.csv"), "old");
  EXPECT_TRUE(fs::exists(folder + "list.csv.part"));

  writeFile(folder + "list.csv.part", "new");
  {
    qFile holder;
    holder.New(folder + "list.csv", 0 | 64);
    QVALIDOWNLOAD(folder, "list.csv", ".part");
    // While list.csv is held, the download is not promoted.
    EXPECT_EQ(readFile(folder + "list.csv"), "old");
  }
  QVALIDOWNLOAD(folder, "list.csv", ".part");
  // Once released, the .part content replaces list.csv and the .part is removed.
  EXPECT_EQ(readFile(folder + "list.csv"), "new");
  EXPECT_FALSE(fs::exists(folder + "list.csv.part"));

  writeFile(folder + "fresh.bin.dl", "x");
  // The target need not exist beforehand.
  QVALIDOWNLOAD(folder, "fresh.bin", ".dl");
  EXPECT_EQ(readFile(folder + "fresh.bin"), "x");
}

TEST(DiskNames, FreeNamesSkipHeldFilesAndReclaimOthers) {
  testing_support::ScratchDir dir("disk");
  const kit::Value folder(dir.str());  // without the trailing separator
  writeFile(dir.file("x1.log"), "held");
  qFile holder;
  holder.New(dir.file("x1.log"), 16);
  ASSERT_TRUE(holder.Open());
  writeFile(dir.file("x2.log"), "stale");

  // Candidates are prefix, a counter from 1 and the extension. x1.log is held and skipped, while
  // x2.log exists unheld, so it is deleted and its name returned.
  EXPECT_EQ(QFILEUNIQUE(folder, "log", "x"), "x2.log");
  EXPECT_FALSE(fs::exists(dir.file("x2.log")));  // the stale one was deleted
  // QFILENAMEUNIQUE gives the name without extension, QFULLFILENAMEUNIQUE with it.
  EXPECT_EQ(QFILENAMEUNIQUE(folder, "log", "x"), "x2");
  EXPECT_EQ(QFULLFILENAMEUNIQUE(folder, "log", "x"), "x2.log");
  EXPECT_TRUE(fs::exists(dir.file("x1.log")));
  holder.Close();

  // Defaults: prefix Q or JQX and extension tmp, counting from 1.
  EXPECT_EQ(QFILEUNIQUE(folder), "Q_1.tmp");
  EXPECT_EQ(QFULLFILENAMEUNIQUE(folder), "JQX_1.tmp");
  const std::string stamped = QFILENAMEUNIQUE(folder);
  EXPECT_EQ(stamped.size(), 15u);  // 14-digit stamp and 1
  EXPECT_EQ(stamped.back(), '1');

  // A folder that does not exist: the first candidate.
  EXPECT_EQ(QFILEUNIQUE(kit::Value(dir.str() + "/nowhere/"), "log", "x"), "x1.log");

  const std::string stamp = QFILETEMP();
  ASSERT_EQ(stamp.size(), 14u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
  // A 14-digit stamp whose first eight digits are today's date as dtos writes it.
  EXPECT_EQ(stamp.substr(0, 8), kit::Date::today().dtos());
}

TEST(DiskNames, TempFileNameMakesAnEmptyFile) {
  const std::string a = TEMPFILENAME();
  const std::string b = TEMPFILENAME();
  ASSERT_FALSE(a.empty());
  // Two calls give distinct names, each an existing empty file.
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::exists(a));
  EXPECT_EQ(fs::file_size(a), 0u);
  // canonical resolves links, so an aliased temp path still compares equal.
  EXPECT_EQ(fs::canonical(fs::path(a).parent_path()), fs::canonical(fs::temp_directory_path()));
  // The test removes both files itself.
  fs::remove(a);
  fs::remove(b);
}

TEST(DiskNames, FileNameParts) {
  // only is the last path part without its last extension; ext is name and extension with the dot
  // always present, so a name without one gains a trailing dot.
  const struct {
    const char* path;
    const char* only;
    const char* ext;
  } cases[] = {
      {"/Data/list.txt", "list", "list.txt"},
      {"/a.b/c", "c", "c."},  // the folder's dot is not an extension
      {"name", "name", "name."},
      {"arch.tar.gz", "arch.tar", "arch.tar.gz"},
      {"/x/.hidden", ".hidden", ".hidden."},
      {"/x/trailing.", "trailing", "trailing."},
      {"", "", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QFILENAMEONLY(c.path), c.only) << c.path;
    EXPECT_EQ(QFILENAMEEXT(c.path), c.ext) << c.path;
  }
}

TEST(DiskNames, MaskBinDataEscapesEofAndNul) {
  const std::string binary("a\x1A" "b\0c", 5);
  const std::string masked = MASKBINDATA(binary);
  // Each end byte and NUL becomes \\#NN// with its decimal code in two digits; other bytes pass
  // through.
  EXPECT_EQ(masked, "a\\\\#26//b\\\\#00//c");
  EXPECT_EQ(UNMASKBINDATA(masked), binary);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // A round trip over all 256 byte values must restore the input exactly.
  EXPECT_EQ(UNMASKBINDATA(MASKBINDATA(all)), all);
}

TEST(DiskSystem, SpaceFunctionsUse64BitCounts) {
  testing_support::ScratchDir dir("disk");
  std::uint64_t spc = 0, bps = 0, freeClusters = 0, total = 0;
  ASSERT_TRUE(GETDISKFREESPACE(dir.str(), spc, bps, freeClusters, total));
  // spc times bps is the cluster size in bytes; the cluster counts below are multiplied by it.
  EXPECT_GT(spc * bps, 0u);
  EXPECT_GE(total, freeClusters);
  // Other programs write meanwhile: the free space must lie between two
  // readings taken around it, in whole clusters.
  const std::uint64_t freeBytes = ESPACIOLIBREEN(dir.str());
  std::uint64_t freeAfter = 0, ignored = 0;
  ASSERT_TRUE(GETDISKFREESPACE(dir.str(), ignored, ignored, freeAfter, ignored));
  // The free space is whole clusters, and it must lie between two readings taken around it.
  EXPECT_EQ(freeBytes % (spc * bps), 0u);
  EXPECT_GE(freeBytes, spc * bps * std::min(freeClusters, freeAfter));
  EXPECT_LE(freeBytes, spc * bps * std::max(freeClusters, freeAfter));
  // Total capacity is exact, as the total cluster count does not change between readings.
  EXPECT_EQ(CAPACIDADTOTALEN(dir.str()), spc * bps * total);
  EXPECT_GT(CAPACIDADTOTALEN(dir.str()), 0u);

  std::uint64_t untouched = 77;
  EXPECT_FALSE(GETDISKFREESPACE(dir.str() + "/missing", untouched, untouched, untouched, untouched));
  // On failure the outputs keep the sentinel 77.
  EXPECT_EQ(untouched, 77u);
  // Both byte helpers give 0 for a missing path.
  EXPECT_EQ(ESPACIOLIBREEN(dir.str() + "/missing"), 0u);
  EXPECT_EQ(CAPACIDADTOTALEN(dir.str() + "/missing"), 0u);
}

TEST(DiskSystem, ExplorerPassesTheFolderAsOneArgumentWithoutAShell) {
  testing_support::ScratchDir dir("disk");
  // A folder name a shell would split and run.
  const std::string odd = dir.str() + "/two words; touch pwned $(touch pwned2) `touch pwned3`";
  fs::create_directories(odd);
  auto& os = kit::os::services();
  // SESSION_HOLDER runs as the file manager; the opened.txt it leaves in the folder is read below.
  os.setFileManagerProgram(SESSION_HOLDER);
  QEXPLORER(kit::Value(odd));
  const std::string marker = odd + "/opened.txt";
  // Polls up to 200 times at 25 ms, about five seconds, for the started program's marker, then
  // waits 50 ms more before reading it.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readFile(marker), "1");  // one argument: the whole folder
  // No marker files in the working folder or scratch folder, so no part of the name was run.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir.file("pwned")));

  // Default folder from the settings; a file manager that is not there.
  sessions_test::setSetting("EXCEL_DIRECTORIO", dir.str());
  os.setFileManagerProgram(dir.file("no-such-program"));
  // With no argument the folder comes from EXCEL_DIRECTORIO; a missing program must not make the
  // call fail.
  QEXPLORER();
  // The services report false when the program cannot be started.
  EXPECT_FALSE(os.openFolderInFileManager(dir.str()));
  // Restores the program, since services() hands back one shared object.
  os.setFileManagerProgram("xdg-open");
}
