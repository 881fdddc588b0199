// The operating-system services the kit needs, behind one small interface:
// the debug channel, the network user name, the host address, disk space,
// folders and files with sharing modes. One implementation per system
// (Os_posix.cpp, Os_windows.cpp).
//
// Names cross one boundary here. The program's text is Windows-1252; a name
// handed to the system goes through nativeName (or fsPath for the standard
// library's file calls) and a name the system hands back through
// programName. On POSIX the system's names are UTF-8; on Windows the calls
// are the ANSI ones, so the names are the ANSI code page's and cross as they
// are (fsPath converts them to the wide names std::filesystem holds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kit::os {

// The file system's spelling of a name the program holds.
std::string nativeName(std::string_view name);
// The same for the standard library's file calls (filesystem, fstream).
std::filesystem::path fsPath(std::string_view name);
// The program's spelling of a name the system gave; nullopt when it holds a
// character Windows-1252 cannot write (or is no valid name text at all).
std::optional<std::string> programName(std::string_view native);
std::optional<std::string> fromFsPath(const std::filesystem::path& native);
// A system name for a message, in program text: every character that
// Windows-1252 cannot write appears as <U+XXXX>. Never a name to open.
std::string describeName(std::string_view native);
std::string describeFsPath(const std::filesystem::path& native);
// Program text as the terminal shows it (POSIX: UTF-8).
std::string terminalText(std::string_view text);

struct DiskSpace {
  bool ok = false;
  std::uint64_t freeBytes = 0;   // available to this user
  std::uint64_t totalBytes = 0;
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint64_t freeClusters = 0;
  std::uint64_t totalClusters = 0;
};

// A file handle: above 0 when open.
using FileHandle = std::intptr_t;

// Open modes: an access plus a sharing mode, with the numbers of the file
// object (and of the Windows run time it comes from).
enum OpenMode : int {
  FO_READ = 0,
  FO_WRITE = 1,
  FO_READWRITE = 2,
  FO_COMPAT = 0,      // treated as FO_DENYNONE
  FO_EXCLUSIVE = 16,  // nobody else may open the file
  FO_DENYWRITE = 32,
  FO_DENYREAD = 48,
  FO_DENYNONE = 64,
};

// Error codes are the Windows ones on every system, since callers and stored
// statuses speak them. A missing name is kErrFileNotFound while its folder is
// there and kErrPathNotFound when the folder is missing too, as on Windows.
enum FileError : int {
  kErrNone = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpen = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrInvalidAccess = 12,
  kErrSharingViolation = 32,
  kErrFileExists = 80,
  kErrDiskFull = 112,
  kErrAlreadyExists = 183,
  kErrGeneral = 31,
};

enum SeekOrigin : int { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };

class Services {
 public:
  virtual ~Services() = default;
  // Sends one message to the system's debug channel (standard error on POSIX,
  // the debug-string channel on Windows).
  virtual void debugOutput(std::string_view text) = 0;
  // The login name of the user running the program; "" when unknown.
  virtual std::string networkUserName() = 0;
  // The host's first IPv4 address in dotted form; "" when none.
  virtual std::string hostAddress() = 0;
  // Space on the volume that holds path.
  virtual DiskSpace diskSpace(const std::string& path) = 0;

  // Creates one folder; 0 or the error code (kErrAlreadyExists when there is
  // one of that name, kErrPathNotFound when the folder above is missing).
  virtual int makeFolder(const std::string& path) = 0;
  // The system's folder for temporary files, ending with a separator; "."
  // and a separator when it cannot be told or written in program text.
  virtual std::string tempFolder() = 0;
  // A new, empty file with a unique name in the temporary folder, closed; its
  // full name, "" when none could be made.
  virtual std::string createTempFile() = 0;

  // Files with sharing modes. The sharing holds between processes and between
  // two handles of one process: a file opened FO_EXCLUSIVE cannot be opened
  // again through any other handle until it is closed (or its process ends),
  // and such an open fails with kErrSharingViolation. Handles are not
  // inherited by child processes. The sharing is FileShare.h's, the one the
  // table engine and the table writer share their files by as well.
  //
  // Opens an existing file; -1 with error set on failure.
  virtual FileHandle openFile(const std::string& path, int mode, int& error) = 0;
  // Creates the file, or empties it, for reading and writing with no sharing.
  // A file that another handle holds is left untouched (kErrSharingViolation).
  // attributes: 1 makes a new file read-only; other bits are ignored.
  virtual FileHandle createFile(const std::string& path, int attributes, int& error) = 0;
  virtual bool closeFile(FileHandle h) = 0;
  // Byte counts, -1 on failure.
  virtual std::int64_t readFile(FileHandle h, void* buffer, std::size_t count) = 0;
  virtual std::int64_t writeFile(FileHandle h, const void* buffer, std::size_t count) = 0;
  // The new position, -1 on failure.
  virtual std::int64_t seekFile(FileHandle h, std::int64_t offset, SeekOrigin origin) = 0;
  // Flushes the file's data to the device.
  virtual bool syncFile(FileHandle h) = 0;
  // Puts the finished file `from` (open through fromHandle) in the place of
  // `path`, which `handle` has open with `mode`, in one rename. It succeeds
  // only while no other handle has `path` open. On success `handle` is a
  // handle on the new file, open FO_READWRITE | FO_EXCLUSIVE, and fromHandle
  // is used up. On failure `path` is untouched, `from` is closed and deleted,
  // and `handle` still has `path` open with `mode`. A `handle` that is not
  // open (0 or below) stands for a `path` that nobody here holds, or that
  // does not exist yet.
  virtual int replaceOpenFile(FileHandle& handle, int mode, const std::string& path,
                              FileHandle fromHandle, const std::string& from) = 0;
  // Whether any handle, of this process or another, has the file open.
  virtual bool fileInUse(const std::string& path) = 0;
  // Deletes a file; kErrSharingViolation while any handle has it open.
  virtual int removeFile(const std::string& path) = 0;
  // Renames from over to in one step (to is replaced when it exists). The
  // caller makes sure nobody else holds `to`.
  virtual int renameFile(const std::string& from, const std::string& to) = 0;

  // Opens a folder in the desktop's file manager without waiting. The folder
  // is passed as one argument, never through a shell. False when the file
  // manager could not be started.
  virtual bool openFolderInFileManager(const std::string& folder) = 0;
  // The program used for that (POSIX: "xdg-open"); tests point it elsewhere.
  virtual void setFileManagerProgram(std::string program) = 0;
};

// The services of the system the program runs on.
Services& services();

}  // namespace kit::os
