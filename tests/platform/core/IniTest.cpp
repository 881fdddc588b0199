// The settings-file object: reading by the profile rules, writing only what
// changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/core/Ini.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

using Names = std::vector<std::string>;

const std::string kKiosk =
    "; Quorel settings\r\n"
    "\r\n"
    "[Dir]\r\n"
    "  datos = C:\\Bodegrix\\  \r\n"
    "Usuarios=\"C:\\Quorel\\Usuarios\\\"\r\n"
    "; photos come later\r\n"
    "\r\n"
    "[users]\r\n"
    "Version3=.F.\r\n";

// Every test has its own scratch folder for its settings files.
class Ini : public testing::Test {
 protected:
  // A settings file of the folder holding the bytes; its path.
  std::string iniWith(const std::string& name, const std::string& bytes) const {
    const std::string path = dir.file(name);
    writeFile(path, bytes);
    return path;
  }

  testing_support::ScratchDir dir{"ini"};
};

}  // namespace

TEST_F(Ini, ReadsByTheProfileRules) {
  const std::string path = iniWith("Quorel.Ini", kKiosk);
  kit::TIni ini(path);
  EXPECT_EQ(ini.GetSections(), (Names{"Dir", "users"}));
  EXPECT_EQ(ini.EnumSectionEntries("DIR"), (Names{"datos", "Usuarios"}));
  EXPECT_EQ(ini.GetEntry("dir", "DATOS"), "C:\\Bodegrix\\");
  EXPECT_EQ(ini.GetEntry("DIR", "usuarios"), "C:\\Quorel\\Usuarios\\");  // quotes gone
  EXPECT_EQ(ini.GetEntry("USERS", "VERSION3"), ".F.");
  EXPECT_EQ(ini.GetEntry("DIR", "Imagenes"), "");
  EXPECT_EQ(ini.GetEntry("nosuch", "datos"), "");
  EXPECT_TRUE(ini.EnumSectionEntries("nosuch").empty());
}

TEST_F(Ini, DuplicatesAccentsAndOddLines) {
  const std::string path = iniWith("odd.ini",
                                   "\xEF\xBB\xBF[A]\n"  // a UTF-8 mark before the first heading
                                   "x=1\n"
                                   "x=2\n"              // the first of two wins
                                   "=nameless\n"
                                   "no equals sign\n"
                                   "[Im\xE1genes]\n"    // Windows-1252 letters fold too
                                   "q='single'\n"
                                   "e=\"\n"             // one quote alone stays
                                   "[broken\n"
                                   "lost=1\n"           // under a damaged heading
                                   "[a]\n"
                                   "y=3\n");
  kit::TIni ini(path);
  EXPECT_EQ(ini.GetSections(), (Names{"A", "Im\xE1genes"}));
  EXPECT_EQ(ini.EnumSectionEntries("a"), (Names{"x", "y"}));
  EXPECT_EQ(ini.GetEntry("A", "x"), "1");
  EXPECT_EQ(ini.GetEntry("A", "y"), "3");
  EXPECT_EQ(ini.GetEntry("IM\xC1GENES", "Q"), "single");
  EXPECT_EQ(ini.GetEntry("Im\xE1genes", "e"), "\"");
  EXPECT_FALSE(ini.HasEntry("Im\xE1genes", "lost"));
  EXPECT_FALSE(ini.HasEntry("A", "lost"));
}

// Writing changes the one line it must; every other line stays byte for byte.
TEST_F(Ini, WritesKeepUntouchedLinesByteIdentical) {
  const std::string path = iniWith("Quorel.Ini", kKiosk);
  kit::TIni ini(path);

  ASSERT_TRUE(ini.SetEntry("DIR", "Datos", "  D:\\Datos\\  "));
  std::string expected = kKiosk;
  expected.replace(expected.find("C:\\Bodegrix\\  "), 14, "D:\\Datos\\");
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(ini.GetEntry("DIR", "Datos"), "D:\\Datos\\");

  ASSERT_TRUE(ini.SetEntry("dir", "Imagenes", "D:\\Fotos\\"));
  expected.insert(expected.find("; photos"), "Imagenes=D:\\Fotos\\\r\n");
  EXPECT_EQ(readFile(path), expected);

  ASSERT_TRUE(ini.SetEntry("DEFAULT", "INICIO", ".T."));
  expected += "\r\n[DEFAULT]\r\nINICIO=.T.\r\n";
  EXPECT_EQ(readFile(path), expected);

  ASSERT_TRUE(ini.DeleteSection("default"));
  expected.resize(expected.size() - std::string("[DEFAULT]\r\nINICIO=.T.\r\n").size());
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(ini.GetSections(), (Names{"Dir", "users"}));

  // Writing a value it already has leaves the file alone.
  const auto before = std::filesystem::last_write_time(path);
  ASSERT_TRUE(ini.SetEntry("users", "version3", ".F."));
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  ini.End();

  // Nothing left behind by the atomic replacement.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(Ini, DeleteSectionTakesEveryHeadingAndKeepsTheNextSectionsComment) {
  const std::string path =
      iniWith("d.ini",
              "[DIR]\nDatos=x\n\n[DEFAULT]\nINICIO=.T.\n; note\n\n; users\n[USERS]\nv=1\n"
              "[default]\nmore=1\n");
  kit::TIni ini(path);
  ASSERT_TRUE(ini.DeleteSection("Default"));
  EXPECT_EQ(readFile(path), "[DIR]\nDatos=x\n\n; note\n\n; users\n[USERS]\nv=1\n");
  ASSERT_TRUE(ini.DeleteSection("absent"));
}

TEST_F(Ini, CreatesFilesAndFollowsTheFilesLineEnds) {
  const std::string fresh = dir.file("new.ini");
  ASSERT_TRUE(kit::TIni(fresh).SetEntry("DIR", "Datos", "C:\\x\\"));
  EXPECT_EQ(readFile(fresh), "[DIR]\r\nDatos=C:\\x\\\r\n");

  const std::string unix = iniWith("lf.ini", "[A]\nx=1");  // no line end at the end
  ASSERT_TRUE(kit::TIni(unix).SetEntry("A", "y", "2"));
  EXPECT_EQ(readFile(unix), "[A]\nx=1\ny=2\n");
  ASSERT_TRUE(kit::TIni(unix).SetEntry("B", "z", "3"));
  EXPECT_EQ(readFile(unix), "[A]\nx=1\ny=2\n\n[B]\nz=3\n");

  // An old editor's end-of-file byte belongs to the file and stays.
  const std::string marked = iniWith("eof.ini", "[A]\r\nx=1\r\n\x1A");
  ASSERT_TRUE(kit::TIni(marked).SetEntry("A", "x", "2"));
  EXPECT_EQ(readFile(marked), "[A]\r\nx=2\r\n\x1A");

  EXPECT_FALSE(kit::TIni(dir.file("no/such/folder/x.ini")).SetEntry("A", "x", "1"));
}

TEST_F(Ini, RefusesWritesThatWouldBreakTheFile) {
  const std::string path = iniWith("q.ini", kKiosk);
  kit::TIni ini(path);
  EXPECT_FALSE(ini.SetEntry("DIR", "Datos", "a\r\n[EVIL]\r\nx=1"));
  EXPECT_FALSE(ini.SetEntry("DIR]", "Datos", "x"));
  EXPECT_FALSE(ini.SetEntry("DIR", "Da=tos", "x"));
  EXPECT_FALSE(ini.SetEntry("DIR", "", "x"));
  EXPECT_FALSE(ini.SetEntry("", "x", "x"));
  EXPECT_FALSE(ini.SetEntry("DIR", "Datos", std::string(100000, 'x')));
  EXPECT_EQ(readFile(path), kKiosk);

  // A folder where the file should be: nothing read, nothing written.
  std::filesystem::create_directory(dir.file("folder.ini"));
  kit::TIni folder(dir.file("folder.ini"));
  EXPECT_TRUE(folder.GetSections().empty());
  EXPECT_FALSE(folder.SetEntry("A", "x", "1"));
}

// What another program wrote between reading and writing stays.
TEST_F(Ini, WritesOverTheFileAsItIsNow) {
  const std::string path = iniWith("q.ini", "[A]\r\nx=1\r\n");
  kit::TIni ini(path);
  writeFile(path, "[A]\r\nx=1\r\n[OTHER]\r\nk=v\r\n");
  ASSERT_TRUE(ini.SetEntry("A", "x", "2"));
  EXPECT_EQ(readFile(path), "[A]\r\nx=2\r\n[OTHER]\r\nk=v\r\n");
  EXPECT_EQ(ini.GetEntry("other", "k"), "v");
}

// A damaged file keeps its damage when a good line is written into it.
TEST_F(Ini, WritingIntoADamagedFileKeepsTheRest) {
  const std::string big(10 * 1024 * 1024, '\x01');
  const std::string tail("\r\n\xFF\xFE\0junk\r\n", 11);
  const std::string path = iniWith("q.ini", "[A]\r\nx=1\r\n" + big + tail);
  kit::TIni ini(path);
  EXPECT_EQ(ini.GetEntry("A", "x"), "1");
  ASSERT_TRUE(ini.SetEntry("A", "y", "2"));
  EXPECT_TRUE(readFile(path) == "[A]\r\nx=1\r\ny=2\r\n" + big + tail);
}
