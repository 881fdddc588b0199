#include "qTools/Source/qUsers.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/core/AppData.h"
#include "platform/core/Error.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Os.h"
#include "qTools/Source/qToolsDisk.h"

namespace qtools {
namespace {

constexpr std::size_t kRights = 300;
constexpr std::string_view kFileTitle = "Archivo de Control de Acceso de Usuarios ";
static_assert(kUserFileBanner.size() == 31);
static_assert(kFileTitle.size() == 41);

const kit::Value* setting(std::string_view name) {
  const kit::Value* found = nullptr;
  kit::guarded([&] {
    if (kit::AppData().IsData(name)) found = &kit::AppData().get(name);
  });
  return found;
}

std::string usersFolder() {
  const kit::Value* v = setting("DIR_Usuarios");
  return v && v->isText() ? v->asText() : std::string();
}

bool version3() {
  const kit::Value* v = setting("USERS_Version3");
  return v && v->isLogical() ? v->asLogical() : true;
}

std::string withoutCommas(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return s;
}

void putWord(std::string& out, std::int64_t n) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::uint64_t>(n) & 0xFFFF);
  out += static_cast<char>(u & 0xFF);
  out += static_cast<char>(u >> 8);
}

// A length-prefixed field: the text and a ",", the word counting both.
void putField(std::string& out, std::string_view text) {
  text = text.substr(0, std::min<std::size_t>(text.size(), 32766));
  putWord(out, static_cast<std::int64_t>(text.size()) + 1);
  out.append(text);
  out += ',';
}

bool getWord(qFile& f, int& out) {
  const std::string b = f.cGetStr(2);
  if (b.size() < 2) return false;
  out = static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<unsigned char>(b[0]) | (static_cast<unsigned char>(b[1]) << 8)));
  return true;
}

// A length-prefixed field read whole, or nothing.
bool getField(qFile& f, std::string& out) {
  int len = 0;
  if (!getWord(f, len) || len < 0) return false;
  std::string bytes = f.cGetStr(len);
  if (static_cast<int>(bytes.size()) < len) return false;
  out = std::move(bytes);
  return true;
}

// Handles of user files that stay held until the process ends: a session
// hold outlives the object that took it.
void keepForProcess(const std::shared_ptr<qFile>& file) {
  static std::mutex mutex;
  static std::vector<kit::os::FileHandle> kept;
  if (!file || !file->Open()) return;
  std::lock_guard lock(mutex);
  kept.push_back(file->Detach());
}

QUser::StatusShowHook& statusShowHook() {
  static QUser::StatusShowHook hook;
  return hook;
}

}  // namespace

std::shared_ptr<QUser> QUSER() { return std::make_shared<QUser>(); }

std::string QGETLOCALIP() { return kit::os::services().hostAddress(); }

std::string QNETGETUSER() { return kit::os::services().networkUserName(); }

std::string ENCRYPT(const kit::Value& text, const kit::Value& key) {
  if (!text.isText() || text.asText().empty() || !key.isText()) return {};
  std::uint32_t s = 0;
  for (const char ch : key.asText()) {
    const auto c = static_cast<std::int8_t>(ch);
    s += static_cast<std::uint32_t>(static_cast<std::int32_t>(c));
    s <<= (static_cast<std::uint32_t>(c) & 7u);
    s ^= kUserCipherMix;
  }
  std::string out = text.asText();
  for (char& t : out) {
    t = static_cast<char>(static_cast<unsigned char>(t) ^ (s & 0xFFu));
    s = (s << 1) | (s >> 31);
  }
  return out;
}

std::string DECRYPT(const kit::Value& text, const kit::Value& key) { return ENCRYPT(text, key); }

std::string LEGACYCRYPT(std::string_view text, std::string_view key) {
  std::string out(text);
  if (key.empty()) return out;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

std::string userCipherKey() {
  const kit::Value* v = setting("USERS_Key");
  if (v && v->isText()) return v->asText();
  if (v && v->isNumber()) return kit::TOSTRING(*v);
  return kDefaultUserKey;
}

QUser::QUser() { New(); }

QUser::~QUser() {
  if (auto* file = std::get_if<std::shared_ptr<qFile>>(&hUser); file && lOpen)
    keepForProcess(*file);
}

QUser& QUser::New() {
  cNetName = QNETGETUSER();
  cLocalIP = QGETLOCALIP();
  Reset();
  nStatus = 0;
  return *this;
}

QUser& QUser::Reset(const std::string& name) {
  aAccess.assign(kRights, true);
  cName = name;
  cPassWord.clear();
  nLevel = 1;
  Cargo = std::string(12, ' ');
  cVendedor = "  ";
  cCajero = "   ";
  passWordAsRead_.clear();
  passWordRead_ = false;
  return *this;
}

std::string QUser::FileName(const std::string& name) {
  return usersFolder() + kit::rtrimmed(name) + ".acq";
}

QUser& QUser::Open() { return Open(cName); }

QUser& QUser::Open(const std::string& name) {
  const std::string userName = name;  // name may be cName itself
  Reset(userName);
  // A user still held through an earlier Open stays held.
  if (auto* previous = std::get_if<std::shared_ptr<qFile>>(&hUser); previous && *previous)
    keepForProcess(*previous);
  const std::string path = FileName(userName);
  std::error_code ec;
  if (!std::filesystem::exists(kit::os::fsPath(path), ec)) {
    lOpen = false;
    nStatus = -1;
    lNuevo = true;
  } else {
    auto file = std::make_shared<qFile>();
    const int share = nFileOpen == 1 ? kit::os::FO_EXCLUSIVE : kit::os::FO_DENYNONE;
    file->New(path, kit::os::FO_READ | share);
    hUser = file;
    nStatus = file->nError;
    lOpen = nStatus == 0 && file->Open();
    if (lOpen) {
      lNuevo = false;
      readFrom(*file);
      oBitacora = std::make_shared<qBitacora>(kit::rtrimmed(userName));
    }
  }
  if (!lOpen) Close();
  return *this;
}

// Reads the fields in file order. A field that is not there whole ends the
// reading, so a short or damaged file leaves the later members as Reset made
// them.
void QUser::readFrom(qFile& f) {
  const std::string head = f.cGetStr(78);
  if (head.size() < 78) return;
  cVersion = head.substr(74, 3);
  lPassWord = cVersion != "3.1";
  std::string password;
  if (!getField(f, password)) return;
  cPassWord = password;
  passWordAsRead_ = password;
  passWordRead_ = true;
  int level = 0;
  if (!getWord(f, level)) return;
  nLevel = level;
  int count = 0;
  if (!getWord(f, count) || count < 0) return;
  // The rights area is 300 bytes, or one per entry when there are more.
  const auto entries = static_cast<std::size_t>(count);
  const std::string area = f.cGetStr(static_cast<std::int64_t>(std::max(entries, kRights)));
  if (aAccess.size() < entries) aAccess.resize(entries, true);
  for (std::size_t i = 0; i < entries && i < area.size(); ++i) aAccess[i] = area[i] == '\x01';
  if (area.size() < std::max(entries, kRights)) return;
  std::string field;
  if (!getField(f, field)) return;
  cAlmacen = withoutCommas(field);
  if (!getField(f, field)) return;
  cVendedor = withoutCommas(field).substr(0, 3);
  if (!getField(f, field)) return;
  cCajero = withoutCommas(field).substr(0, 3);
}

void QUser::Lock() {
  // The file object of an earlier Open keeps its hold for the process.
  if (auto* file = std::get_if<std::shared_ptr<qFile>>(&hUser); file && *file)
    keepForProcess(*file);
  int error = 0;
  const kit::os::FileHandle h = kit::os::services().openFile(
      FileName(cName), kit::os::FO_READ | kit::os::FO_EXCLUSIVE, error);
  hUser = h > 0 ? h : kit::os::FileHandle(-1);
  nStatus = h > 0 ? 0 : error;
  lOpen = nStatus == 0;
}

void QUser::Close() {
  lOpen = false;
  if (auto* file = std::get_if<std::shared_ptr<qFile>>(&hUser); file && *file) (*file)->End();
}

// The plain password: what the caller put in cPassWord, or, while it still
// holds the stored form read from the file, that form deciphered. Ciphering
// the stored form again would write the password in the clear.
std::string QUser::plainPassword() const {
  if (passWordRead_ && lPassWord && cPassWord == passWordAsRead_) return GetPassword();
  return cPassWord;
}

std::string QUser::FileImage() const {
  const bool v3 = version3();
  std::string out;
  out.reserve(400);
  out.append(kUserFileBanner);
  out += "\r\n";
  out.append(kFileTitle);
  out += v3 ? "3.3" : "3.1";
  out += '\x1A';
  const std::string plain = plainPassword();
  const std::string stored = v3 ? ENCRYPT(plain, userCipherKey()) : plain;
  const std::string_view password = std::string_view(stored).substr(0, std::min<std::size_t>(stored.size(), 32767));
  putWord(out, static_cast<std::int64_t>(password.size()));
  out.append(password);
  putWord(out, nLevel);
  putWord(out, static_cast<std::int64_t>(aAccess.size()));
  std::string area(std::max(kRights, aAccess.size()), ' ');
  for (std::size_t i = 0; i < aAccess.size(); ++i) area[i] = aAccess[i] ? '\x01' : '\x00';
  out += area;
  putField(out, cAlmacen);
  putField(out, cVendedor);
  putField(out, cCajero);
  return out;
}

void QUser::Save() { Save(cName); }

void QUser::Save(const std::string& name) {
  // One rename puts the whole new file in place, and only while nobody else
  // holds the old one: a held user is never deleted or emptied.
  replaceFileUnlessHeld(FileName(name), FileImage());
}

bool QUser::PassWOk(std::string_view candidate) const {
  const std::string key = userCipherKey();
  if (lPassWord && cVersion == "3.3") return cPassWord == ENCRYPT(kit::rtrimmed(candidate), key);
  if (!lPassWord) return kit::upper(cPassWord) == kit::upper(candidate);
  return cPassWord == LEGACYCRYPT(kit::rtrimmed(candidate), key);
}

std::string QUser::GetPassword() const {
  const std::string key = userCipherKey();
  if (lPassWord && cVersion == "3.3") return DECRYPT(cPassWord, key);
  if (!lPassWord) return cPassWord;
  return LEGACYCRYPT(cPassWord, key);
}

bool QUser::ItemEnabled(std::int64_t option) const {
  if (option < 1 || option > static_cast<std::int64_t>(aAccess.size())) {
    kit::LOGDEBUG("fuera del rango", static_cast<long long>(option));
    return false;
  }
  return aAccess[static_cast<std::size_t>(option - 1)];
}

void QUser::ItemSet(std::int64_t option, bool flag) {
  if (option < 1 || option > static_cast<std::int64_t>(aAccess.size())) {
    kit::LOGDEBUG("fuera del rango", static_cast<long long>(option));
    return;
  }
  aAccess[static_cast<std::size_t>(option - 1)] = flag;
}

void QUser::OptionsDisable() { std::fill(aAccess.begin(), aAccess.end(), false); }

void QUser::StatusShow() const {
  if (const StatusShowHook& hook = statusShowHook()) hook(cName, nLevel + 4);
}

void QUser::SetStatusShowHook(StatusShowHook hook) { statusShowHook() = std::move(hook); }

}  // namespace qtools
