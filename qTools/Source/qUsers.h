// QUser: one user of the maker's applications, kept as a small binary file
// per user in the users folder (AppData DIR_Usuarios). Opening a user holds
// its file with no sharing for the session: that hold is how workstations on
// the same folder tell which users are taken (status 32 for a held user).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Os.h"
#include "platform/core/Value.h"
#include "qTools/Source/qBitacora.h"
#include "qTools/Source/qFile.h"

namespace qtools {

// Mixing constant of the version 3.3 password cipher. Stored user files
// depend on it: never change it.
inline constexpr std::uint32_t kUserCipherMix = 0x9E3779B9u;
// The cipher key when the settings have no USERS_Key ([USERS] Key=...).
inline constexpr const char* kDefaultUserKey = "JQX";
// Bytes 0 to 30 of every user file; readers ignore them.
inline constexpr std::string_view kUserFileBanner = "qTools Control de Acceso Quorel";

class QUser {
 public:
  // New: the network user name and host address, then Reset.
  QUser();
  // A user file held by Open stays held: only Close releases it.
  ~QUser();
  QUser(const QUser&) = delete;
  QUser& operator=(const QUser&) = delete;

  using Hold = std::variant<std::monostate, std::shared_ptr<qFile>, kit::os::FileHandle>;

  std::string cName;
  std::string cPassWord;         // as in the file (ciphered after Open when lPassWord)
  bool lPassWord = false;        // the password read is ciphered
  int nLevel = 1;                // 1 general .. 5 supervisor
  std::string cNetName;
  std::string cLocalIP;          // "" when the host has no IPv4 address
  std::vector<bool> aAccess;     // rights, 300 after Reset
  std::string Cargo = std::string(12, ' ');
  bool lOpen = false;
  int nStatus = 0;               // 0, -1 (no file), 32 (held elsewhere) or an OS error
  Hold hUser;                    // the qFile from Open, or the raw handle from Lock
  int nFileOpen = 1;             // 1: Open holds the file with no sharing
  std::string cAlmacen;
  std::string cVendedor;
  std::string cCajero;
  std::string cCaja;             // memory only
  std::string cVersion = "3.1";
  std::shared_ptr<qBitacora> oBitacora;
  bool lNuevo = true;

  QUser& New();
  QUser& Reset(const std::string& name = std::string());
  QUser& Open();
  QUser& Open(const std::string& name);
  // Holds the user's file, with no sharing, for the rest of the process.
  void Lock();
  void Close();
  // Writes the user's file anew. A file another handle holds is left as it is.
  void Save();
  void Save(const std::string& name);
  bool PassWOk(std::string_view candidate) const;
  std::string GetPassword() const;
  bool ItemEnabled(std::int64_t option) const;  // 1-based
  void ItemSet(std::int64_t option, bool flag);
  void OptionsDisable();
  // Shows the user in the main form's status bar, through the hook below.
  void StatusShow() const;
  bool UsrGeneral() const { return nLevel == 1; }
  bool UsrGerente() const { return nLevel == 2; }
  bool UsrAdministrador() const { return nLevel == 3; }
  bool UsrPropietario() const { return nLevel == 4; }
  bool UsrSupervisor() const { return nLevel == 5; }

  // The user's file: DIR_Usuarios + name without trailing blanks + ".acq".
  static std::string FileName(const std::string& name);
  // The whole file Save writes for this user under the current settings.
  std::string FileImage() const;

  // The application's main form installs this: it puts the name in its status
  // bar item (3 + the bar's Cargo) with the image index given.
  using StatusShowHook = std::function<void(const std::string& name, int imageIndex)>;
  static void SetStatusShowHook(StatusShowHook hook);

 private:
  std::string plainPassword() const;
  void readFrom(qFile& file);

  std::string passWordAsRead_;  // the stored form, to know cPassWord was not replaced
  bool passWordRead_ = false;
};

// A new user object (QUSER() then New).
std::shared_ptr<QUser> QUSER();

std::string QGETLOCALIP();
std::string QNETGETUSER();
// The version 3.3 password cipher (its own inverse). Empty for a missing or
// empty text or a missing key.
std::string ENCRYPT(const kit::Value& text, const kit::Value& key);
std::string DECRYPT(const kit::Value& text, const kit::Value& key);
// The cipher of files of another version: the text XOR the key repeated.
std::string LEGACYCRYPT(std::string_view text, std::string_view key);
// The key of the user-file ciphers: the setting USERS_Key, else "JQX".
std::string userCipherKey();

}  // namespace qtools
