// Appending to a file that several processes write at once (a log shared by
// the kiosks on one folder): each call is one write at the end of the file,
// made by the system in append mode, so lines of two kiosks never overwrite
// or split each other.
#pragma once

#include <string>
#include <string_view>

namespace kit::os {

// Appends the bytes to the file (program-text name), creating it when it is
// missing. 0 or a Windows error code (Os.h): kErrPathNotFound when the
// folder is missing, kErrAccessDenied for a name that is no plain file.
int appendToFile(const std::string& path, std::string_view bytes);

}  // namespace kit::os
