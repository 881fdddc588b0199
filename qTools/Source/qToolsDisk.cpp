#include "qTools/Source/qToolsDisk.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/AppData.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Error.h"
#include "platform/core/Os.h"
#include "platform/core/Path.h"
#include "platform/core/TextFile.h"
#include "qTools/Source/qFile.h"

namespace qtools {
namespace fs = std::filesystem;
namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(kit::os::fsPath(path), ec);
}

std::string textOr(const kit::Value& v, std::string fallback) {
  return v.isText() ? v.asText() : std::move(fallback);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos;) {
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string freeName(const kit::Value& folderArg, const kit::Value& extArg,
                     const kit::Value& rootArg, const std::string& defaultRoot, bool withExt) {
  std::string folder = textOr(folderArg, kit::os::services().tempFolder());
  const std::string ext = textOr(extArg, "tmp");
  const std::string root = textOr(rootArg, defaultRoot);
  // "\Temp" is taken on the drive the program runs from; a program without
  // a drive (POSIX, a network path) leaves it as it is.
  if (folder.size() >= 1 && folder[0] == '\\' && kit::path::rootLength(folder) == 1) {
    const std::string programDir = kit::executableDir();
    if (kit::path::rootLength(programDir) >= 2 && programDir[1] == ':')
      folder = programDir.substr(0, 2) + folder;
  }
  for (long n = 1;; ++n) {
    const std::string stem = root + std::to_string(n);
    const std::string name = stem + "." + ext;
    const std::string path = kit::path::withSeparator(folder) + name;
    if (exists(path)) kit::os::services().removeFile(path);
    if (!exists(path)) return withExt ? name : stem;
  }
}

}  // namespace

kit::Value QMAKETREEDIR(const std::string& folder) {
  std::error_code ec;
  if (!folder.empty() && fs::is_directory(kit::os::fsPath(folder), ec)) return {};
  int result = 0;
  std::string cumulative;
  std::size_t from = 0;
  for (;;) {
    std::size_t cut = from;
    while (cut < folder.size() && !kit::path::isSeparator(folder[cut])) ++cut;
    if (cut == folder.size()) cut = std::string::npos;
    cumulative += folder.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
    cumulative += cut == std::string::npos ? kit::kPathSeparator : folder[cut];
    result = kit::os::services().makeFolder(cumulative);
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  return kit::Value(result);
}

std::string QREADFILE(const std::string& name) {
  qFile file;
  file.New(name);
  std::string text;
  while (file.Open() && !file.lEoF()) {
    const std::int64_t before = file.nRecNo();
    text += file.ReadLine();
    if (file.nRecNo() <= before) break;  // a read that fails must not spin
  }
  file.Close();
  if (!text.empty() && text.back() == kit::kEndOfFile) text.pop_back();
  return text;
}

int replaceFileUnlessHeld(const std::string& path, std::string_view bytes) {
  auto& os = kit::os::services();
  int error = 0;
  kit::os::FileHandle hold = -1;
  if (exists(path)) {
    hold = os.openFile(path, kit::os::FO_READ | kit::os::FO_EXCLUSIVE, error);
    if (hold <= 0 && error == kit::os::kErrSharingViolation) return error;
  }
  const std::string temp = path + ".~tmp";
  const kit::os::FileHandle out = os.createFile(temp, 0, error);
  if (out <= 0) {
    if (hold > 0) os.closeFile(hold);
    return error ? error : kit::os::kErrGeneral;
  }
  int rc = kit::os::kErrNone;
  if (os.writeFile(out, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()) ||
      !os.syncFile(out)) {
    rc = kit::os::kErrDiskFull;
  }
  if (rc == kit::os::kErrNone && hold > 0) {
    std::error_code ec;
    const auto perms = fs::status(kit::os::fsPath(path), ec).permissions();
    if (!ec) fs::permissions(kit::os::fsPath(temp), perms, ec);
  }
  if (rc != kit::os::kErrNone) {
    os.closeFile(out);
    os.removeFile(temp);
    if (hold > 0) os.closeFile(hold);
    return rc;
  }
  kit::os::FileHandle handle = hold;
  rc = os.replaceOpenFile(handle, kit::os::FO_READ | kit::os::FO_EXCLUSIVE, path, out, temp);
  if (handle > 0) os.closeFile(handle);
  return rc;
}

void QWRITEFILE(const std::string& name, const std::string& text) {
  std::string bytes = text;
  bytes += kit::kEndOfFile;
  replaceFileUnlessHeld(name, bytes);
}

void appendLogLine(const std::string& path, const std::string& line) {
  std::error_code ec;
  const fs::path native = kit::os::fsPath(path);
  // A pipe or a device in the log's place would block or be swallowed.
  if (fs::exists(native, ec) && !fs::is_regular_file(native, ec)) return;
  std::optional<std::string> old = kit::readWholeFile(path);
  if (!old) {
    // Only a file that is not there reads as empty.
    if (fs::exists(native, ec) || ec) return;
    old.emplace();
  }
  kit::writeWholeFile(path, *old + line);
}

void QERASE(const std::string& name) {
  if (exists(name)) kit::os::services().removeFile(name);
}

void QVALIDOWNLOAD(const std::string& folder, const std::string& name, const std::string& extra) {
  const std::string downloaded = folder + name + extra;
  const std::string target = folder + name;
  std::error_code ec;
  const fs::path native = kit::os::fsPath(downloaded);
  if (!fs::is_regular_file(native, ec) || fs::file_size(native, ec) == 0 || ec) return;
  auto& os = kit::os::services();
  // One rename replaces the old file, so a failed rename keeps it; a file
  // someone holds open is not replaced under them.
  if (exists(target) && os.fileInUse(target)) return;
  os.renameFile(downloaded, target);
}

std::string TEMPFILENAME() { return kit::os::services().createTempFile(); }

std::string QFILEUNIQUE(const kit::Value& folder, const kit::Value& ext, const kit::Value& root) {
  return freeName(folder, ext, root, "Q_", true);
}

std::string QFULLFILENAMEUNIQUE(const kit::Value& folder, const kit::Value& ext,
                                const kit::Value& root) {
  return freeName(folder, ext, root, "JQX_", true);
}

std::string QFILENAMEUNIQUE(const kit::Value& folder, const kit::Value& ext,
                            const kit::Value& root) {
  return freeName(folder, ext, root, QFILETEMP(), false);
}

std::string QFILETEMP() {
  const kit::Timestamp now = kit::Timestamp::now();
  return now.date().dtos() + kit::formatTime(now.millis, "hhmmss");
}

std::string QFILENAMEONLY(const std::string& path) { return std::string(kit::path::stem(path)); }

std::string QFILENAMEEXT(const std::string& path) {
  return std::string(kit::path::stem(path)) + "." + std::string(kit::path::extension(path));
}

std::string MASKBINDATA(std::string_view text) {
  const std::string step = replaceAll(text, std::string_view("\x1A", 1), "\\\\#26//");
  return replaceAll(step, std::string_view("\0", 1), "\\\\#00//");
}

std::string UNMASKBINDATA(std::string_view text) {
  const std::string step = replaceAll(text, "\\\\#26//", std::string_view("\x1A", 1));
  return replaceAll(step, "\\\\#00//", std::string_view("\0", 1));
}

void QEXPLORER(const kit::Value& folder) {
  std::string target;
  if (folder.isText()) {
    target = folder.asText();
  } else {
    kit::guarded([&] {
      const kit::Value& v = kit::AppData().get("EXCEL_DIRECTORIO");
      target = v.isText() ? v.asText() : std::string();
    });
  }
  kit::os::services().openFolderInFileManager(target);
}

bool GETDISKFREESPACE(const std::string& root, std::uint64_t& sectorsPerCluster,
                      std::uint64_t& bytesPerSector, std::uint64_t& freeClusters,
                      std::uint64_t& totalClusters) {
  const kit::os::DiskSpace d = kit::os::services().diskSpace(root);
  if (!d.ok) return false;
  sectorsPerCluster = d.sectorsPerCluster;
  bytesPerSector = d.bytesPerSector;
  freeClusters = d.freeClusters;
  totalClusters = d.totalClusters;
  return true;
}

std::uint64_t ESPACIOLIBREEN(const std::string& root) {
  std::uint64_t spc = 0, bps = 0, free = 0, total = 0;
  if (!GETDISKFREESPACE(root, spc, bps, free, total)) return 0;
  return spc * bps * free;
}

std::uint64_t CAPACIDADTOTALEN(const std::string& root) {
  std::uint64_t spc = 0, bps = 0, free = 0, total = 0;
  if (!GETDISKFREESPACE(root, spc, bps, free, total)) return 0;
  return spc * bps * total;
}

}  // namespace qtools
