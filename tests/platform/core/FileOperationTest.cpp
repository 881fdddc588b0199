// Copying, moving, deleting and renaming files without a window: what is
// left on disk after success, failure and abort.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"
#include "platform/core/FileOperation.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

std::string bytes(std::size_t n, char seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + static_cast<char>(i % 251));
  return s;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileOperationTest : public ::testing::Test {
 protected:
  testing_support::ScratchDir dir{"fileop"};
  fs::path src = dir.path() / "origen";
  fs::path dst = dir.path() / "destino";
  void SetUp() override {
    fs::create_directories(src);
    fs::create_directories(dst);
  }
};

TEST_F(FileOperationTest, CopyToAFolderReplacesAnExistingFileAndReportsEveryBlock) {
  const std::string big = bytes(300 * 1024, 'a');
  writeFile(src / "grande.dat", big);
  writeFile(src / "chico.txt", "hola");
  writeFile(dst / "chico.txt", "viejo contenido");
  std::vector<std::uint64_t> seen;
  std::uint64_t total = 0;
  const kit::FileOpResult r = kit::runFileOperation(
      kit::FileAction::Copy, {(src / "grande.dat").string(), (src / "chico.txt").string()},
      {dst.string()}, true, [&](const kit::FileProgress& p) {
        seen.push_back(p.bytesDone);
        total = p.bytesTotal;
        return true;
      });
  ASSERT_TRUE(r.ok) << r.error << " " << r.failedPath;
  EXPECT_EQ(r.filesDone, 2u);
  EXPECT_EQ(readFile(dst / "grande.dat"), big);
  EXPECT_EQ(readFile(dst / "chico.txt"), "hola");
  EXPECT_EQ(namesIn(dst), (std::vector<std::string>{"chico.txt", "grande.dat"}));
  EXPECT_EQ(total, big.size() + 4);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), total);
  EXPECT_GT(seen.size(), 5u) << "a 300 KB file reports more than once";
}

TEST_F(FileOperationTest, AnAbortedCopyLeavesTheOldTargetAndNoHalfFile) {
  const std::string big = bytes(512 * 1024, 'x');
  writeFile(src / "datos.dbf", big);
  writeFile(dst / "datos.dbf", "la version buena");
  int calls = 0;
  const kit::FileOpResult r =
      kit::runFileOperation(kit::FileAction::Copy, {(src / "datos.dbf").string()},
                            {(dst / "datos.dbf").string()}, true, [&](const kit::FileProgress& p) {
                              ++calls;
                              return p.bytesDone < 128 * 1024;  // abort in the middle
                            });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.aborted);
  EXPECT_GT(calls, 2);
  EXPECT_EQ(readFile(dst / "datos.dbf"), "la version buena");
  EXPECT_EQ(namesIn(dst), (std::vector<std::string>{"datos.dbf"}));
  EXPECT_EQ(readFile(src / "datos.dbf"), big);
}

TEST_F(FileOperationTest, AMoveDeletesEachSourceOnlyOnceItsCopyIsComplete) {
  writeFile(src / "a.txt", "uno");
  writeFile(src / "b.txt", bytes(200 * 1024, 'b'));
  writeFile(src / "c.txt", "tres");
  // Aborted during the second file: the first has moved, the second and
  // third stay where they were and the second has no target.
  const kit::FileOpResult aborted = kit::runFileOperation(
      kit::FileAction::Move, {(src / "*.txt").string()}, {dst.string()}, true,
      [&](const kit::FileProgress& p) { return !(p.file == 2 && p.bytesDone > 64 * 1024); });
  EXPECT_FALSE(aborted.ok);
  EXPECT_TRUE(aborted.aborted);
  EXPECT_EQ(namesIn(src), (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(namesIn(dst), (std::vector<std::string>{"a.txt"}));

  const kit::FileOpResult r =
      kit::runFileOperation(kit::FileAction::Move, {(src / "*.txt").string()}, {dst.string()});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(namesIn(src).empty());
  EXPECT_EQ(namesIn(dst), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(readFile(dst / "b.txt"), bytes(200 * 1024, 'b'));
}

TEST_F(FileOperationTest, FailuresLeaveSourceAndTargetAsTheyWere) {
  writeFile(src / "precios.txt", "nuevos");
  writeFile(dst / "precios.txt", "protegido");
  fs::permissions(dst / "precios.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    const char* what;
    kit::FileAction action;
    std::vector<std::string> from;
    std::vector<std::string> to;
  };
  const std::string precios = (src / "precios.txt").string();
  const std::vector<Case> cases{
      {"read-only target", kit::FileAction::Copy, {precios}, {(dst / "precios.txt").string()}},
      {"read-only target of a move", kit::FileAction::Move, {precios}, {dst.string()}},
      {"missing source", kit::FileAction::Copy, {(src / "no-existe.txt").string()}, {dst.string()}},
      {"onto itself", kit::FileAction::Move, {precios}, {precios}},
      {"a folder as source", kit::FileAction::Copy, {src.string()}, {(dst / "x").string()}},
      {"two sources, one file target", kit::FileAction::Copy, {precios, precios},
       {(dst / "precios.txt").string()}},
      {"rename onto an existing file", kit::FileAction::Rename, {precios}, {(dst / "precios.txt").string()}},
      {"no target", kit::FileAction::Copy, {precios}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kit::FileOpResult r = kit::runFileOperation(c.action, c.from, c.to);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.aborted);
    EXPECT_NE(r.error, 0);
    EXPECT_EQ(readFile(src / "precios.txt"), "nuevos");
    EXPECT_EQ(readFile(dst / "precios.txt"), "protegido");
    EXPECT_EQ(namesIn(dst), (std::vector<std::string>{"precios.txt"}));
    EXPECT_EQ(namesIn(src), (std::vector<std::string>{"precios.txt"}));
  }
  fs::permissions(dst / "precios.txt", fs::perms::owner_all);
}

TEST_F(FileOperationTest, WildcardsTargetsPairByPairNewFoldersDeleteAndRename) {
  writeFile(src / "uno.dbf", "1");
  writeFile(src / "dos.dbf", "2");
  writeFile(src / "tres.cdx", "3");
  fs::create_directories(src / "carpeta.dbf");

  std::vector<kit::FilePair> pairs;
  ASSERT_TRUE(kit::planFileOperation(kit::FileAction::Copy, {(src / "*.dbf").string()},
                                     {(dst / "nueva").string()}, true, pairs)
                  .ok);
  ASSERT_EQ(pairs.size(), 2u) << "folders never match a wildcard of files only";
  EXPECT_EQ(pairs[0].from, (src / "dos.dbf").string());
  EXPECT_EQ(pairs[0].to, (dst / "nueva" / "dos.dbf").string());
  EXPECT_TRUE(fs::is_directory(dst / "nueva")) << "several sources make their folder";

  ASSERT_TRUE(kit::runFileOperation(kit::FileAction::Copy,
                                    {(src / "uno.dbf").string(), (src / "tres.cdx").string()},
                                    {(dst / "a.bak").string(), (dst / "b.bak").string()})
                  .ok);
  EXPECT_EQ(readFile(dst / "a.bak"), "1");
  EXPECT_EQ(readFile(dst / "b.bak"), "3");

  ASSERT_TRUE(kit::runFileOperation(kit::FileAction::Rename, {(dst / "a.bak").string()},
                                    {(dst / "c.bak").string()})
                  .ok);
  ASSERT_TRUE(kit::runFileOperation(kit::FileAction::Delete, {(dst / "*.bak").string()}, {}).ok);
  EXPECT_EQ(namesIn(dst), (std::vector<std::string>{"nueva"}));
  EXPECT_FALSE(kit::runFileOperation(kit::FileAction::Delete, {(dst / "*.bak").string()}, {}).ok)
      << "nothing matched";
}

}  // namespace
