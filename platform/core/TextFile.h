// Whole-file text files: writing replaces the contents and adds one
// end-of-file byte 0x1A; reading drops one trailing 0x1A.
#pragma once

#include <optional>
#include <string>

namespace kit {

inline constexpr char kEndOfFile = '\x1A';

// The file's bytes as they are; nullopt when it cannot be read.
std::optional<std::string> readFileBytes(const std::string& path);
// The file's bytes without one trailing 0x1A; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
// Replaces the file with text + 0x1A. The new contents go to a temporary file
// beside it that is renamed over the old one, so a crash or a full disk never
// leaves a half-written file. False when it could not be written.
bool writeWholeFile(const std::string& path, const std::string& text);
// Atomically replaces path with exactly these bytes (no 0x1A added).
bool replaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace kit
