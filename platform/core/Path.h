// Paths as the program holds them (Windows-1252 text): separators, folder
// ends, drive roots, the parent folder, joining, and a file's name and
// extension. Pure text work; nothing here asks the file system (Os.h is the
// boundary for that).
//
// Either slash counts as a separator on every system, so a folder typed or
// stored on Windows still splits right here; new separators are the
// platform's own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

namespace path {

bool isSeparator(char c);
// Whether the text holds a separator anywhere (a path, not a bare name).
bool hasSeparator(std::string_view p);

// The length of the root that starts p: "/" or "\" 1, "C:" 2, "C:\" 3, a
// network share "\\server\share\" up to and with its separator; 0 for a
// relative path.
std::size_t rootLength(std::string_view p);
// "C:" and "C:\" (either slash): a drive with nothing after its root.
bool isDriveRoot(std::string_view p);

// One separator at the end when it has none ("" gives the separator).
std::string withSeparator(std::string folder);
// One separator less at the end; a root loses its own too ("/" gives "",
// "C:\" gives "C:").
std::string withoutSeparator(std::string folder);
// folder + name with one separator between them; an empty folder gives name.
std::string join(std::string_view folder, std::string_view name);

// The folder that holds `folder`, ending with a separator: its pieces but the
// last. A separator at the end names the same folder; a root is its own
// parent; a bare name has the empty parent.
std::string parent(std::string_view folder);

// What follows the last separator (on Windows also a drive's ':').
std::string_view fileName(std::string_view p);
// Everything up to and with the last separator ("" for a bare name).
std::string_view folderOf(std::string_view p);
// The position of the extension's dot in a file name, npos when it has none
// (a leading dot belongs to the name: ".hidden" has no extension).
std::size_t extensionDot(std::string_view name);
// The file name without folder and extension.
std::string_view stem(std::string_view p);
// The extension without its dot; "" when there is none.
std::string_view extension(std::string_view p);
// The whole path without the file name's extension.
std::string_view withoutExtension(std::string_view p);

}  // namespace path
}  // namespace kit
