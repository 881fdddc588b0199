// Folders and files whose names carry accents, on a real file system: the
// program holds the names in Windows-1252, the disk has them in its own
// spelling (UTF-8 here), and every helper of the library crosses between
// the two. Names on disk are written here as UTF-8 literals; the program's
// spelling comes from them through iconv, not through the code under test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Os.h"
#include "platform/core/Path.h"
#include "tests/qTools/SessionsSupport.h"
#include "qTools/Source/qBitacora.h"
#include "qTools/Source/qFile.h"
#include "qTools/Source/qFileDebuger.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qToolsDisk.h"
#include "qTools/Source/qUsers.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

// The program's spelling of a UTF-8 name.
std::string cp(const std::string& utf8) { return kit::fromUtf8(utf8); }

void touch(const fs::path& p, const std::string& bytes = "x") {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A scratch folder with one accented folder inside; `disk` is its real path,
// `program` the same folder as the program spells it (with a separator).
class AccentedFolder : public testing::Test {
 protected:
  testing_support::ScratchDir scratch{"acentos"};
  const std::string inside = "Almac\xC3\xA9n Pe\xC3\xB1\xC3\xB3n";  // Almacén Peñón
  fs::path disk = scratch.path() / inside;
  std::string program = cp(scratch.folder() + inside + "/");

  void SetUp() override { fs::create_directories(disk); }
};

TEST_F(AccentedFolder, FindFileListsAndMatchesAccentedNames) {
  touch(disk / "Ni\xC3\xB1o.txt");     // Niño.txt
  touch(disk / "\xC3\x91u.dbf");       // Ñu.dbf
  const kit::Array txt = qtools::QFINDFILE(program, "*.txt");
  ASSERT_TRUE(txt[1].asLogical());
  EXPECT_EQ(txt[2].asText(), "Ni\xF1o.txt");
  EXPECT_EQ(txt[3].asText(), program + "Ni\xF1o.txt");
  EXPECT_EQ(qtools::QFINDFILE(program, "\xD1u.*")[2].asText(), "\xD1u.dbf");
  // The folder may come with the pattern.
  EXPECT_EQ(qtools::QFINDFILE("", program + "Ni\xF1o.*")[2].asText(), "Ni\xF1o.txt");
}

TEST_F(AccentedFolder, AListingWithANameOutsideWindows1252ReportsIt) {
  touch(disk / "\xD0\x9F\xD1\x80\xD0\xB8.txt");  // Cyrillic, sorts before nothing here
  touch(disk / "Adi\xC3\xB3s.txt");              // Adiós.txt
  kit::DebugLines debug;
  const kit::Array found = qtools::QFINDFILE(program, "*.txt");
  ASSERT_TRUE(found[1].asLogical());
  EXPECT_EQ(found[2].asText(), "Adi\xF3s.txt");
  ASSERT_EQ(debug.lines().size(), 1u);
  EXPECT_NE(debug.lines()[0].find(program + "<U+041F><U+0440><U+0438>.txt"), std::string::npos)
      << debug.lines()[0];

  // Alone in its folder it is not found, and not found under a mangled name.
  fs::remove(disk / "Adi\xC3\xB3s.txt");
  const kit::Array none = qtools::QFINDFILE(program, "*.txt");
  EXPECT_FALSE(none[1].asLogical());
  EXPECT_FALSE(fs::exists(disk / "???.txt"));
}

TEST_F(AccentedFolder, DiskHelpersWorkInsideIt) {
  // A tree, level by level.
  const std::string tree = program + "A\xF1o" + kit::kPathSeparator + "Mar\xED" "a";  // Año/María
  EXPECT_EQ(qtools::QMAKETREEDIR(tree).asNumber(), 0);
  EXPECT_TRUE(fs::is_directory(disk / "A\xC3\xB1o" / "Mar\xC3\xAD" "a"));
  EXPECT_TRUE(qtools::QMAKETREEDIR(tree).isNil());

  // Whole files.
  const std::string file = program + "Cami\xF3n.txt";  // Camión.txt
  qtools::QWRITEFILE(file, "Ca\xF1" "a\r\nb");
  EXPECT_EQ(readFile((disk / "Cami\xC3\xB3n.txt").string()), "Ca\xF1" "a\r\nb\x1A");
  EXPECT_EQ(qtools::QREADFILE(file), "Ca\xF1" "ab");
  qtools::QERASE(file);
  EXPECT_FALSE(fs::exists(disk / "Cami\xC3\xB3n.txt"));

  // A finished download.
  touch(disk / "\xC3\x9Altimo.zip.part", "nuevo");  // Último.zip.part
  qtools::QVALIDOWNLOAD(program, "\xDAltimo.zip", ".part");
  EXPECT_EQ(readFile((disk / "\xC3\x9Altimo.zip").string()), "nuevo");

  // A free name, with the taken one held.
  touch(disk / "g\xC3\xBC" "1.log");  // gü1.log
  int error = 0;
  const kit::os::FileHandle held = kit::os::services().openFile(
      program + "g\xFC" "1.log", kit::os::FO_READ | kit::os::FO_EXCLUSIVE, error);
  ASSERT_GT(held, 0) << error;
  EXPECT_EQ(qtools::QFILEUNIQUE(program, "log", "g\xFC"), "g\xFC" "2.log");
  kit::os::services().closeFile(held);

  // Space on the volume, and the file object.
  EXPECT_GT(qtools::CAPACIDADTOTALEN(program), 0u);
  qtools::qFile f;
  f.New(program + "L\xEDneas.txt");  // Líneas.txt
  ASSERT_TRUE(f.Open());
  f.Close();
  EXPECT_TRUE(fs::exists(disk / "L\xC3\xAD" "neas.txt"));
}

TEST_F(AccentedFolder, MissingFileAndMissingFolderAreToldApart) {
  int error = 0;
  EXPECT_EQ(kit::os::services().openFile(program + "Ning\xFAn.txt", kit::os::FO_READ, error), -1);
  EXPECT_EQ(error, kit::os::kErrFileNotFound);
  EXPECT_EQ(kit::os::services().openFile(program + "Ning\xFAn" + kit::kPathSeparator + "x.txt",
                                         kit::os::FO_READ, error),
            -1);
  EXPECT_EQ(error, kit::os::kErrPathNotFound);
  EXPECT_EQ(kit::os::services().makeFolder(program + "a" + kit::kPathSeparator + "b"),
            kit::os::kErrPathNotFound);
  EXPECT_EQ(kit::os::services().makeFolder(program), kit::os::kErrAlreadyExists);
}

TEST_F(AccentedFolder, UsersAndTheirActivityLogLiveInIt) {
  sessions_test::setSetting("DIR_Usuarios", kit::Value(program));
  {
    qtools::QUser user;
    user.lNuevo = true;
    user.Save("Se\xF1or");  // Señor
    user.Close();
  }
  EXPECT_TRUE(fs::exists(disk / "Se\xC3\xB1or.acq"));
  qtools::QUser user;
  user.Open("Se\xF1or");
  EXPECT_TRUE(user.lOpen);
  EXPECT_EQ(user.nStatus, 0);
  user.Close();

  qtools::qBitacora log("Caj\xE9ro");
  log.Action(kit::Value("Abri\xF3 la caja"));
  const fs::path logFile = disk / "Bitacoras" / ("Caj\xC3\xA9ro(" + sessions_test::isoToday() + ").txt");
  ASSERT_TRUE(fs::exists(logFile));
  EXPECT_NE(readFile(logFile.string()).find("Abri\xF3 la caja"), std::string::npos);  // the file keeps Windows-1252
}

TEST_F(AccentedFolder, TheDebugLogFileLivesInIt) {
  const std::string log = program + "Depuraci\xF3n.txt";
  qtools::QFILELOGDEBUG(kit::Value(log), kit::Value(true));
  qtools::QLOGDEBUG(kit::Value("Acci\xF3n"));
  EXPECT_NE(readFile((disk / "Depuraci\xC3\xB3n.txt").string()).find("Acci\xF3n"), std::string::npos);
  qtools::QFILELOGDEBUG();
}

}  // namespace
