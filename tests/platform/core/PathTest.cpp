// The path module (text only) and the one crossing of names between the
// program's Windows-1252 and the file system's UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Os.h"
#include "platform/core/Path.h"

namespace {

using namespace kit;

// The extension comes only from the last dot of the final name. A name that starts with a dot has
// no extension. A trailing dot gives an empty extension but is still cut off.
TEST(Path, PartsOfAPath) {
  struct Case {
    std::string path, folder, name, stem, ext, withoutExt;
  };
  const std::vector<Case> cases{
      {"/Data/list.txt", "/Data/", "list.txt", "list", "txt", "/Data/list"},
      {"/a.b/c", "/a.b/", "c", "c", "", "/a.b/c"},  // the folder's dot is no extension
      {"arch.tar.gz", "", "arch.tar.gz", "arch.tar", "gz", "arch.tar"},
      {"/x/.hidden", "/x/", ".hidden", ".hidden", "", "/x/.hidden"},
      {"/x/trailing.", "/x/", "trailing.", "trailing", "", "/x/trailing"},
      {"C:\\Almac\xE9n\\Art\xED" "culo.DBF", "C:\\Almac\xE9n\\", "Art\xED" "culo.DBF", "Art\xED" "culo", "DBF",
       "C:\\Almac\xE9n\\Art\xED" "culo"},  // either slash, on every system
      {"/Tienda/", "/Tienda/", "", "", "", "/Tienda/"},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path::folderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(path::fileName(c.path), c.name) << c.path;
    EXPECT_EQ(path::stem(c.path), c.stem) << c.path;
    EXPECT_EQ(path::extension(c.path), c.ext) << c.path;
    EXPECT_EQ(path::withoutExtension(c.path), c.withoutExt) << c.path;
  }
}

TEST(Path, RootsParentsAndJoining) {
  // kPathSeparator is the platform's own separator; join adds it only when the left part doesn't
  // already end in a slash.
  const std::string S(1, kPathSeparator);
  EXPECT_EQ(path::rootLength("/Tienda"), 1u);
  EXPECT_EQ(path::rootLength("C:\\Tienda"), 3u);
  EXPECT_EQ(path::rootLength("C:Tienda"), 2u);
  // A network root runs through the share name and its separator: two slashes, 8 letters, a slash,
  // 6 letters and a slash make 18.
  EXPECT_EQ(path::rootLength("\\\\servidor\\tienda\\Datos"), 18u);
  EXPECT_EQ(path::rootLength("Tienda\\Datos"), 0u);
  EXPECT_TRUE(path::isDriveRoot("C:\\"));
  EXPECT_TRUE(path::isDriveRoot("C:"));
  EXPECT_FALSE(path::isDriveRoot("C:\\Datos"));

  EXPECT_EQ(path::parent("/Almac\xE9n/Datos/"), "/Almac\xE9n/");
  // A drive root has no parent, so parent returns it unchanged.
  EXPECT_EQ(path::parent("C:\\"), "C:\\");
  EXPECT_EQ(path::parent("C:\\Tienda\\Datos"), "C:\\Tienda\\");
  EXPECT_EQ(path::join("/Tienda", "Datos"), "/Tienda" + S + "Datos");
  EXPECT_EQ(path::join("/Tienda/", "Datos"), "/Tienda/Datos");
  EXPECT_EQ(path::join("", "Datos"), "Datos");
  EXPECT_TRUE(path::hasSeparator("Datos\\Articulo"));
  EXPECT_FALSE(path::hasSeparator("Articulo"));
}

#ifndef _WIN32
TEST(Names, EveryByteOfTheProgramCrossesAndComesBack) {
  // Every nonzero byte, placed behind an "x", comes back unchanged from the file system's form.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string native = os::nativeName("x" + one);
    EXPECT_EQ(os::programName(native), "x" + one) << b;
  }
}

TEST(Names, AccentedNamesAreUtf8OnDisk) {
  struct Case {
    const char* program;
    const char* native;
  };
  const std::vector<Case> cases{
      {"Almac\xE9n", "Almac\xC3\xA9n"},
      {"\xE1\xE9\xED\xF3\xFA\xF1\xD1\xFC", "\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xB1\xC3\x91\xC3\xBC"},
      {"Precio \x80", "Precio \xE2\x82\xAC"},  // the euro sign of Windows-1252
      {"Datos", "Datos"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::nativeName(c.program), c.native);
    EXPECT_EQ(os::programName(std::string_view(c.native)), c.program);
    // fsPath hands the file system the same UTF-8 bytes that nativeName produces.
    EXPECT_EQ(os::fsPath(c.program).native(), c.native);
  }
}

TEST(Names, ANameWindows1252CannotWriteIsReportedNotMangled) {
  struct Case {
    const char* native;
    const char* described;
  };
  const std::vector<Case> cases{
      {"\xD0\x9F\xD1\x80\xD0\xB8.txt", "<U+041F><U+0440><U+0438>.txt"},  // Cyrillic
      {"Adi\xC3\xB3s \xE2\x98\x95", "Adi\xF3s <U+2615>"},                 // one outside, one inside
      {"Almac\xE9n", "Almac<E9>n"},                                       // Latin-1 bytes: no UTF-8
  };
  for (const Case& c : cases) {
    // A name the program's code page can't hold gives nullopt rather than a lossy name.
    // describeName writes such characters as <U+hex> and bytes that aren't UTF-8 as <hex>.
    EXPECT_EQ(os::programName(std::string_view(c.native)), std::nullopt) << c.described;
    EXPECT_EQ(os::describeName(std::string_view(c.native)), c.described);
  }
}

TEST(Names, TheTerminalGetsUtf8) {
  // Text for the terminal is converted from the program's code page to UTF-8.
  EXPECT_EQ(os::terminalText("Caf\xE9 tostado, Se\xF1or"), "Caf\xC3\xA9 tostado, Se\xC3\xB1or");
}
#endif

}  // namespace
