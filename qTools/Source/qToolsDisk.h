// Disk and file-name helpers: folder trees, whole text files, free file
// names, file-name parts, masking of two control bytes, the file manager and
// drive space. New separators are the platform's (kit::kPathSeparator);
// either slash splits a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace qtools {

// Creates the folder level by level. NIL when it existed already, else the
// error code of the last level tried (0 when it was created).
kit::Value QMAKETREEDIR(const std::string& folder);
// The file's lines joined without separators (one trailing 0x1A dropped). A
// missing file is created empty and gives "".
std::string QREADFILE(const std::string& name);
// Replaces the file with the text and one 0x1A, in one step. A file that
// another handle holds is left as it is.
void QWRITEFILE(const std::string& name, const std::string& text);
// Appends the line to a log written with one 0x1A at the end (a missing log
// is started). A log that is there but is no plain file, cannot be read, or
// whose presence cannot be told is left as it is rather than replaced by the
// line alone.
void appendLogLine(const std::string& path, const std::string& line);
// Deletes the file if it exists (and nobody holds it).
void QERASE(const std::string& name);
// When folder+name+extra exists and is not empty, it replaces folder+name.
void QVALIDOWNLOAD(const std::string& folder, const std::string& name, const std::string& extra);
// A new, empty file with a unique name in the temporary folder; its full name
// ("" when none could be made).
std::string TEMPFILENAME();

// Free names root + n + "." + ext in folder, n = 1, 2, ...: a candidate that
// exists is deleted if possible, and the first one that does not exist
// afterwards is the answer. Defaults: the temporary folder, "tmp", and the
// root given below. NIL or a non-text argument takes the default.
std::string QFILEUNIQUE(const kit::Value& folder = {}, const kit::Value& ext = {},
                        const kit::Value& root = {});  // root "Q_"; name.ext
std::string QFULLFILENAMEUNIQUE(const kit::Value& folder = {}, const kit::Value& ext = {},
                                const kit::Value& root = {});  // root "JQX_"; name.ext
std::string QFILENAMEUNIQUE(const kit::Value& folder = {}, const kit::Value& ext = {},
                            const kit::Value& root = {});  // root QFILETEMP(); no ext

// YYYYMMDDhhmmss of now.
std::string QFILETEMP();
// The file name without folder and extension.
std::string QFILENAMEONLY(const std::string& path);
// The file name without folder, a '.', and the extension ("list.txt", "c.").
std::string QFILENAMEEXT(const std::string& path);
// Byte 26 -> "\\#26//", then byte 0 -> "\\#00//"; and back.
std::string MASKBINDATA(std::string_view text);
std::string UNMASKBINDATA(std::string_view text);

// Opens the folder (default: the setting EXCEL_DIRECTORIO) in the desktop's
// file manager, without waiting.
void QEXPLORER(const kit::Value& folder = {});
// Free and total bytes of the volume holding root; 0 on failure.
std::uint64_t ESPACIOLIBREEN(const std::string& root);
std::uint64_t CAPACIDADTOTALEN(const std::string& root);
// Sectors per cluster, bytes per sector, free and total clusters; false on
// failure (the four are then left as they were).
bool GETDISKFREESPACE(const std::string& root, std::uint64_t& sectorsPerCluster,
                      std::uint64_t& bytesPerSector, std::uint64_t& freeClusters,
                      std::uint64_t& totalClusters);

// Replaces the file with exactly these bytes through a temporary file beside
// it and one rename, holding the old file with no sharing meanwhile. Returns
// 0, or the error code: 32 (nothing written) when another handle holds it.
int replaceFileUnlessHeld(const std::string& path, std::string_view bytes);

}  // namespace qtools
