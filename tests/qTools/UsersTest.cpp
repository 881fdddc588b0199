/*
 * QUser keeps each user in a ".acq" file in the users folder: a fixed header ending in the version
 * text and a 0x1A byte, then the password and the three comma-ended texts each led by a two-byte
 * length, the level as a two-byte number, and the access flags after a two-byte count, all written
 * low byte first. The helpers build such files byte by byte, so tests can pin the exact layout
 * QUser writes, cut files short and feed it damaged counts. The fixture resets the version and key
 * settings before and after each test, because some tests change them and the stored password
 * bytes depend on both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/LogDebug.h"
#include "platform/core/Os.h"
#include "tests/qTools/SessionsSupport.h"
#include "qTools/Source/qUsers.h"

using qtools::QUser;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Low byte first; the mask makes a negative n wrap, so word(-1) is two 0xFF bytes and word(-3) is
// 0xFD then 0xFF.
std::string word(int n) {
  const auto u = static_cast<unsigned>(n) & 0xFFFFu;
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// With a three-character version the header is 78 bytes: the version at offsets 74 to 76, 0x1A at
// 77, and the first field from 78.
std::string header(const char* version) {
  return std::string("qTools Control de Acceso Quorel") + "\r\n" +
         "Archivo de Control de Acceso de Usuarios " + version + "\x1A";
}

// Lower-case hex, high nibble first, two digits per byte, so cipher bytes can be compared as text.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// How a stored password reads back once its user is open.
struct PasswordReading {
  std::string version;
  bool ciphered;                      // lPassWord
  std::string password;               // as GetPassword gives it
  // Each text here must pass PassWOk; each in refused must fail it.
  std::vector<std::string> accepted;  // by PassWOk
  std::vector<std::string> refused;
};

// Opens the user into `user` and checks its password as `want` says.
void openAndCheckPassword(QUser& user, const std::string& name, const PasswordReading& want) {
  SCOPED_TRACE(name);
  user.Open(name);
  // An ASSERT here only leaves this helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(user.lOpen);
  EXPECT_EQ(user.cVersion, want.version);
  EXPECT_EQ(user.lPassWord, want.ciphered);
  for (const std::string& p : want.accepted) EXPECT_TRUE(user.PassWOk(p)) << p;
  for (const std::string& p : want.refused) EXPECT_FALSE(user.PassWOk(p)) << p;
  EXPECT_EQ(user.GetPassword(), want.password);
}

class UsersTest : public sessions_test::UsersFolderTest {
 protected:
  UsersTest() : UsersFolderTest("users") {}
  void SetUp() override {
    UsersFolderTest::SetUp();
    usualCipher();
  }
  // Tests that change the cipher settings leave them as the others expect.
  void TearDown() override { usualCipher(); }
  // Version 3 on and the usual key: the state the byte-exact checks below were pinned under.
  static void usualCipher() {
    sessions_test::setSetting("USERS_Version3", true);
    sessions_test::setSetting("USERS_Key", "JQX");
  }
  // The folder text is joined straight to the name, so it must end with a separator.
  std::string userFile(const std::string& name) const { return dir.folder() + name + ".acq"; }
};

}  // namespace

// A new user saved with lNuevo set gets the default file: empty password, level 1, all 300 rights
// on, and blank seller and cashier texts.
TEST_F(UsersTest, FirstStartUserIsThe398ByteFile) {
  {
    QUser user;
    user.lNuevo = true;
    user.Save("Quorel1");
    user.Close();
  }
  // 78 header bytes, password length 0, level 1, count 300, 300 flag bytes, then lengths 1, 3 and
  // 4 each counting the closing comma: 78 + 2 + 2 + 2 + 300 + 3 + 5 + 6 = 398.
  const std::string expected = header("3.3") + word(0) + word(1) + word(300) +
                               std::string(300, '\x01') + word(1) + "," + word(3) + "  ," +
                               word(4) + "   ,";
  ASSERT_EQ(expected.size(), 398u);
  EXPECT_EQ(readFile(userFile("Quorel1")), expected);

  QUser user;
  user.cName = "Quorel1";
  // Open with no name uses cName.
  user.Open();
  EXPECT_EQ(user.nStatus, 0);
  EXPECT_TRUE(user.lOpen);
  EXPECT_FALSE(user.lNuevo);
  EXPECT_EQ(user.cVersion, "3.3");
  EXPECT_TRUE(user.lPassWord);
  // A zero-length password leaves cPassWord empty even though it counts as ciphered, and the empty
  // password is accepted.
  EXPECT_EQ(user.cPassWord, "");
  EXPECT_EQ(user.nLevel, 1);
  EXPECT_EQ(user.cAlmacen, "");
  EXPECT_EQ(user.cVendedor, "  ");
  EXPECT_EQ(user.cCajero, "   ");
  EXPECT_EQ(user.aAccess, std::vector<bool>(300, true));
  EXPECT_TRUE(user.PassWOk(""));
  // While open the user holds its file as a qFile in hUser.
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<qtools::qFile>>(user.hUser));
  ASSERT_TRUE(user.oBitacora);
  // The log goes into a Bitacoras folder in the users folder, named after the user and today's ISO
  // date.
  const fs::path log =
      dir.path() / "Bitacoras" / ("Quorel1(" + sessions_test::isoToday() + ").txt");
  EXPECT_EQ(user.oBitacora->path(), log.string());
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(readFile(log.string()).substr(0, 10), "Bit\xE1" "cora: ");
  user.Close();
  EXPECT_FALSE(user.lOpen);
}

TEST_F(UsersTest, NewUserAndMissingUser) {
  QUser user;
  EXPECT_TRUE(user.lNuevo);
  EXPECT_FALSE(user.lOpen);
  EXPECT_EQ(user.nStatus, 0);
  EXPECT_EQ(user.nLevel, 1);
  EXPECT_EQ(user.aAccess.size(), 300u);
  EXPECT_EQ(user.Cargo, std::string(12, ' '));
  EXPECT_EQ(user.cVersion, "3.1");
  EXPECT_EQ(user.cNetName, kit::os::services().networkUserName());
  EXPECT_EQ(user.cLocalIP, kit::os::services().hostAddress());

  // lNuevo is cleared to show that a failed Open sets it again.
  user.lNuevo = false;
  user.Open("Nadie");
  // A missing file gives status -1 and keeps the name, and no log folder is made.
  EXPECT_EQ(user.nStatus, -1);
  EXPECT_FALSE(user.lOpen);
  EXPECT_TRUE(user.lNuevo);
  EXPECT_EQ(user.cName, "Nadie");
  EXPECT_FALSE(fs::exists(dir.path() / "Bitacoras"));
}

TEST_F(UsersTest, Version33PasswordsAreCipheredAndSurviveASecondSave) {
  QUser user;
  user.cPassWord = "Secreto";
  user.nLevel = 3;
  user.Save("Eva");
  const std::string bytes = readFile(userFile("Eva"));
  // Under version 3.3 the password is stored as seven cipher bytes after its length, as long as
  // the clear text.
  EXPECT_EQ(bytes.substr(74, 3), "3.3");
  EXPECT_EQ(bytes.substr(78, 2), word(7));
  EXPECT_EQ(hex(bytes.substr(80, 7)), "3fbdd313a6f360");  // pinned: stored files depend on it

  QUser eva;
  ASSERT_NO_FATAL_FAILURE(openAndCheckPassword(
      eva, "Eva", {"3.3", true, "Secreto", {"Secreto", "Secreto   "}, {"secreto"}}));
  EXPECT_EQ(eva.nLevel, 3);
  EXPECT_TRUE(eva.UsrAdministrador());
  EXPECT_FALSE(eva.UsrGeneral());

  // Saving while this same object holds the file writes nothing.
  eva.nLevel = 5;
  // The level change does not reach the file.
  eva.Save();
  EXPECT_EQ(readFile(userFile("Eva")), bytes);

  // Saved again as read, the password stays ciphered, not in the clear.
  eva.Close();
  // The level goes back to 3 so the rewrite can be compared byte for byte with the first save.
  eva.nLevel = 3;
  eva.Save();
  // Equal bytes show the stored cipher was written as read, not ciphered a second time.
  EXPECT_EQ(readFile(userFile("Eva")), bytes);
  // A new clear password set on the closed user is ciphered on the next save.
  eva.cPassWord = "Nueva";
  eva.Save();
  QUser again;
  ASSERT_NO_FATAL_FAILURE(
      openAndCheckPassword(again, "Eva", {"3.3", true, "Nueva", {"Nueva"}, {"Secreto"}}));
  again.Close();
}

TEST_F(UsersTest, Version31PasswordsArePlainAndCompareWithoutCase) {
  sessions_test::setSetting("USERS_Version3", false);
  QUser user;
  user.cPassWord = "Clave";
  user.Save("Ana");
  const std::string bytes = readFile(userFile("Ana"));
  EXPECT_EQ(bytes.substr(74, 3), "3.1");
  // Version 3.1 stores the clear password after its length.
  EXPECT_EQ(bytes.substr(78, 7), word(5) + "Clave");

  QUser ana;
  ASSERT_NO_FATAL_FAILURE(
      openAndCheckPassword(ana, "Ana", {"3.1", false, "Clave", {"clave", "CLAVE"}, {"clave "}}));
  ana.Close();

  // Saved under version 3.3 it is ciphered with the 3.3 cipher.
  sessions_test::setSetting("USERS_Version3", true);
  // The closed user is saved again, now at 3.3, turning the clear password into its cipher.
  ana.Save();
  QUser upgraded;
  ASSERT_NO_FATAL_FAILURE(
      openAndCheckPassword(upgraded, "Ana", {"3.3", true, "Clave", {"Clave"}, {"clave"}}));
  // cPassWord holds the stored cipher; GetPassword gives the clear text.
  EXPECT_EQ(upgraded.cPassWord, qtools::ENCRYPT("Clave", "JQX"));
  upgraded.Close();
}

TEST_F(UsersTest, OtherVersionsUseTheLegacyCipher) {
  // A 3.2 file is written by hand with the legacy cipher; each of the three texts is only its
  // comma, so each reads back empty.
  const std::string stored = qtools::LEGACYCRYPT("Clave", "JQX");
  writeFile(userFile("Old"), header("3.2") + word(5) + stored + word(2) + word(300) +
                                  std::string(300, '\x01') + word(1) + "," + word(1) + "," +
                                  word(1) + ",");
  QUser old;
  ASSERT_NO_FATAL_FAILURE(
      openAndCheckPassword(old, "Old", {"3.2", true, "Clave", {"Clave"}, {"clave"}}));
  // The file's empty seller text wins over the two-blank reset value.
  EXPECT_EQ(old.cVendedor, "");
  old.Close();
  // Saving after the close rewrites the file in the current 3.3 form, keeping level 2.
  old.Save();
  QUser saved;
  ASSERT_NO_FATAL_FAILURE(
      openAndCheckPassword(saved, "Old", {"3.3", true, "Clave", {"Clave"}, {"clave"}}));
  EXPECT_EQ(saved.nLevel, 2);
  saved.Close();
}

TEST_F(UsersTest, CipherIsItsOwnInverseAndTheKeyIsASetting) {
  // Every key and text tried keeps its length under ENCRYPT and comes back through DECRYPT, NUL
  // and high bytes included.
  const std::string texts[] = {"a", "Secreto", std::string("\0\xFF\x80 x", 5), std::string(100, 'z')};
  for (const char* key : {"JQX", "\xE9k", "a much longer key than usual"})
    for (const std::string& t : texts) {
      const std::string once = qtools::ENCRYPT(t, key);
      EXPECT_EQ(once.size(), t.size());
      EXPECT_EQ(qtools::DECRYPT(once, key), t);
    }
  EXPECT_EQ(hex(qtools::ENCRYPT("abc", "\xE9k")), "687145");  // a negative key byte
  // An empty key leaves the text as it is, while a nil key, an empty text or a nil text gives "".
  EXPECT_EQ(qtools::ENCRYPT("abc", ""), "abc");
  EXPECT_EQ(qtools::ENCRYPT("abc", kit::Value()), "");
  EXPECT_EQ(qtools::ENCRYPT("", "JQX"), "");
  EXPECT_EQ(qtools::ENCRYPT(kit::Value(), "JQX"), "");

  // Save takes its key from the USERS_Key setting that userCipherKey reads.
  sessions_test::setSetting("USERS_Key", "otra");
  EXPECT_EQ(qtools::userCipherKey(), "otra");
  QUser user;
  user.cPassWord = "Secreto";
  user.Save("K");
  EXPECT_EQ(readFile(userFile("K")).substr(80, 7), qtools::ENCRYPT("Secreto", "otra"));
}

TEST_F(UsersTest, RightsAndTheirRange) {
  QUser user;
  kit::DebugLines debug;
  // Rights count from 1 to 300.
  user.ItemSet(2, false);
  EXPECT_FALSE(user.ItemEnabled(2));
  EXPECT_TRUE(user.ItemEnabled(1));
  EXPECT_TRUE(user.ItemEnabled(300));
  // Out-of-range reads give false and an out-of-range write is ignored; each logs "fuera del
  // rango" with its number, in call order.
  EXPECT_FALSE(user.ItemEnabled(301));
  EXPECT_FALSE(user.ItemEnabled(0));
  user.ItemSet(-4, false);
  EXPECT_EQ(debug.lines(), (std::vector<std::string>{"fuera del rango 301", "fuera del rango 0",
                                                      "fuera del rango -4"}));
  user.Save("R");
  const std::string bytes = readFile(userFile("R"));
  // Right 1 is the first flag byte at offset 84, and the disabled right 2 is a zero byte at 85.
  EXPECT_EQ(bytes[84], '\x01');
  EXPECT_EQ(bytes[85], '\x00');
  user.OptionsDisable();
  EXPECT_EQ(user.aAccess, std::vector<bool>(300, false));

  std::string shown;
  int image = 0;
  // The hook receives the user's name and an image index; level 2 gives image 6.
  QUser::SetStatusShowHook([&](const std::string& name, int index) {
    shown = name;
    image = index;
  });
  user.cName = "Caja1";
  user.nLevel = 2;
  user.StatusShow();
  EXPECT_EQ(shown, "Caja1");
  EXPECT_EQ(image, 6);
  QUser::SetStatusShowHook(nullptr);
  user.StatusShow();  // no main form: nothing to do
}

// Every prefix of a full file, from empty to whole, must open; each field takes its stored value
// only once its last byte is present.
TEST_F(UsersTest, ATruncatedFileLeavesTheLaterMembersAtTheirResetValues) {
  QUser rich;
  rich.cPassWord = "Secreto";
  rich.nLevel = 3;
  rich.ItemSet(2, false);
  rich.ItemSet(300, false);
  rich.cAlmacen = "A1,B2";
  rich.cVendedor = "V01";
  rich.cCajero = "C9 ";
  rich.Save("Full");
  const std::string full = readFile(userFile("Full"));
  // 78 header, 2 + 7 password, 2 level, 2 count, 300 flags, 2 + 6 for "A1,B2,", 2 + 4 for "V01,"
  // and 2 + 4 for "C9 ,": 411 bytes.
  ASSERT_EQ(full.size(), 411u);
  const std::string cipher = qtools::ENCRYPT("Secreto", "JQX");

  QUser user;
  for (std::size_t k = 0; k <= full.size(); ++k) {
    writeFile(userFile("Cut"), full.substr(0, k));
    // Set before each Open so the values a short file must leave in place are known.
    user.cVersion = "3.1";
    user.lPassWord = false;
    user.cAlmacen.clear();
    user.Open("Cut");
    ASSERT_TRUE(user.lOpen) << k;
    // The version needs the whole 78-byte header.
    EXPECT_EQ(user.cVersion, k >= 78 ? "3.3" : "3.1") << k;
    // The password length sits at 78 and 79 and its seven bytes at 80 to 86, so 87 bytes are
    // needed.
    EXPECT_EQ(user.cPassWord, k >= 87 ? cipher : "") << k;
    EXPECT_EQ(user.nLevel, k >= 89 ? 3 : 1) << k;
    EXPECT_EQ(user.aAccess.size(), 300u) << k;
    // Right 2 is flag byte 92 and right 300 is byte 390.
    EXPECT_EQ(user.aAccess[1], !(k >= 93)) << k;
    EXPECT_EQ(user.aAccess[299], !(k >= 391)) << k;
    EXPECT_TRUE(user.aAccess[0]) << k;
    // The commas inside the stored text do not come back: "A1,B2" reads as "A1B2".
    EXPECT_EQ(user.cAlmacen, k >= 399 ? "A1B2" : "") << k;
    EXPECT_EQ(user.cVendedor, k >= 405 ? "V01" : "  ") << k;
    EXPECT_EQ(user.cCajero, k >= 411 ? "C9 " : "   ") << k;
    user.Close();
  }
}

TEST_F(UsersTest, DamagedCountsAndLengthsAreReadSafely) {
  const std::string tail = word(3) + "A1," + word(4) + "V01," + word(3) + "C9,";
  {  // A count below 300: the area is still 300 bytes.
    // Ten zero flags disable rights 1 to 10; the blank bytes that fill out the 300-byte area read
    // as enabled, and the tail after the area still lands on the three texts.
    writeFile(userFile("Few"), header("3.3") + word(0) + word(2) + word(10) +
                                    std::string(10, '\x00') + std::string(290, ' ') + tail);
    QUser user;
    user.Open("Few");
    EXPECT_FALSE(user.ItemEnabled(10));
    EXPECT_TRUE(user.ItemEnabled(11));
    EXPECT_EQ(user.cAlmacen, "A1");
    EXPECT_EQ(user.cVendedor, "V01");
    EXPECT_EQ(user.cCajero, "C9");
    user.Close();
  }
  {  // More than 300 entries: one byte each.
    // 309 enabled flags and a final zero: the rights grow to 310 and right 310 is off.
    writeFile(userFile("Many"), header("3.3") + word(0) + word(2) + word(310) +
                                     std::string(309, '\x01') + '\x00' + tail);
    QUser user;
    user.Open("Many");
    EXPECT_EQ(user.aAccess.size(), 310u);
    EXPECT_FALSE(user.ItemEnabled(310));
    EXPECT_EQ(user.cCajero, "C9");
    user.Close();
  }
  {  // Negative and oversized lengths.
    // A password length of -1, one of 30000 with two bytes behind it, and an access count of -3
    // after level 4: the user still opens, with default rights and seller text.
    for (const std::string& body : {word(-1) + word(5), word(30000) + "ab", word(0) + word(4) + word(-3)}) {
      writeFile(userFile("Bad"), header("3.3") + body);
      QUser user;
      user.Open("Bad");
      EXPECT_TRUE(user.lOpen);
      EXPECT_EQ(user.cVendedor, "  ");
      EXPECT_EQ(user.aAccess, std::vector<bool>(300, true));
      user.Close();
    }
  }
}
