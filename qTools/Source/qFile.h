// qFile: a small object around one open file handle. Reads and writes bytes,
// little-endian words and texts at the current position, appends, counts and
// searches a text through a fixed buffer, deletes or inserts bytes in the
// middle of the file, and reads CR LF lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Os.h"
#include "platform/core/Value.h"

namespace qtools {

class qFile {
 public:
  qFile() = default;
  // Closes a handle that is still open. Whoever must keep the file open past
  // the object (a session hold) takes the handle out with Detach first.
  ~qFile();
  qFile(const qFile&) = delete;
  qFile& operator=(const qFile&) = delete;
  qFile(qFile&& other) noexcept;
  qFile& operator=(qFile&& other) noexcept;

  std::string cName;              // as passed to New or Create
  kit::os::FileHandle hFile = 0;  // 0 closed, negative when opening failed
  std::int64_t nLen = 0;          // the length as the object believes it
  int nBufferLen = 2048;          // buffer of Count, Seek, DelBytes, InsBytes
  int nMode = 0;                  // open mode; 18 after DelBytes/InsBytes
  int nError = 0;                 // OS error code of the last open or create

  // Opens the file with mode (access + sharing, kit::os::OpenMode); a
  // missing file is created, the mode then taken as its attributes.
  qFile& New(const std::string& name, int mode = 0);
  // Deletes the file if it exists, then New.
  qFile& Create(const std::string& name, int mode = 0);
  bool Open() const { return hFile > 0; }
  void Close();
  void End() { Close(); }
  // Gives up the handle without closing it; the object is closed after.
  kit::os::FileHandle Detach();

  std::int64_t Skip(std::int64_t count);
  std::int64_t GoTo(std::int64_t offset);
  void GoTop();
  void GoBottom();
  std::int64_t nRecNo() const;
  bool lEoF() const;
  bool lBoF() const;

  int nGetByte();               // 0..255, -1 when no byte
  int nGetWord();               // signed 16-bit, -1 when short
  std::int32_t nGetDWord();     // signed 32-bit, -1 when short
  std::int64_t nGetQWord();     // signed 64-bit (low, then high), -1 when short
  kit::Value nGetLong(std::int64_t count = 8);  // raw text, or the number -1 when short
  std::string cGetStr(std::int64_t count);      // up to count bytes
  // The bytes up to a CR, which is dropped with the LF after it. A lone LF
  // stays in the text; "" at the end of the file.
  std::string ReadLine();

  std::int64_t PutByte(std::int64_t n);  // n modulo 256; returns bytes written
  std::int64_t PutWord(std::int64_t n);  // low 16 bits, little-endian
  std::int64_t PutStr(std::string_view text);
  std::int64_t AppByte(std::int64_t n);  // at the end; returns the new nLen
  std::int64_t AppWord(std::int64_t n);
  std::int64_t AppStr(std::string_view text);

  // Non-overlapping occurrences in the whole file; the position is kept.
  std::int64_t Count(std::string_view text = "\r\n");
  // From the current position, towards the end (direction 0) or the start
  // (1); caseMode 1 compares with the file upper-cased, 2 lower-cased. Found:
  // moves to the occurrence. Not found: stays where it was.
  bool Seek(std::string_view text, int direction = 0, int caseMode = 0);
  // Deletes count bytes at the current position; afterwards the position is
  // the same offset, now the first byte after the deleted run (the end when
  // nothing follows). False, with the file untouched, when the rewrite fails.
  bool DelBytes(std::int64_t count);
  // Inserts count blanks at the current position and stays on the first one.
  bool InsBytes(std::int64_t count);

  // The temporary file DelBytes and InsBytes write: beside the file, named
  // from the file's own name without its extension, ending in ".#$#".
  static std::string tempNameFor(const std::string& name);

 private:
  bool rewrite(std::int64_t at, std::int64_t removeCount, std::int64_t insertCount);
  bool copyRange(kit::os::FileHandle to, std::int64_t from, std::int64_t end);
  std::int64_t fileSize();
};

// Creates (or empties) the file, writes the text and closes it. Returns the
// handle number used, negative when the file could not be created.
kit::os::FileHandle FWRITETEXT(const std::string& name, std::string_view text);

}  // namespace qtools
