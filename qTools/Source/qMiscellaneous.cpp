#include "qTools/Source/qMiscellaneous.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/core/AppPaths.h"
#include "platform/core/Eval.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Os.h"
#include "platform/core/Path.h"
#include "qTools/Source/qRoutines.h"

namespace qtools {

namespace {

StopMessageDisplay& stopMessageDisplay() {
  static StopMessageDisplay display;
  return display;
}

}  // namespace

void QSTOPMESSAGE(const std::string& cText, const std::string& cTitle) {
  if (stopMessageDisplay())
    stopMessageDisplay()(cText, cTitle);
  else
    kit::LOGDEBUG(kit::Array{kit::Value(cTitle), kit::Value(cText)});
}

void QSETSTOPMESSAGE(StopMessageDisplay display) { stopMessageDisplay() = std::move(display); }
namespace {

// (name, line) of one trace entry; raises when it is not such a pair.
std::string stackLine(const kit::Value& entry) {
  const kit::Array& pair = entry.asArray();
  const std::string& name = pair.at(1).asText();
  const double line = pair.at(2).asNumber();
  std::string number = kit::TOSTRING(kit::Value::number(line, 0));
  if (number.size() < 10) number.insert(0, 10 - number.size(), ' ');
  return name + "-" + number + "\r\n";
}

bool isLineZero(const kit::Value& entry) {
  return entry.asArray().at(2).asNumber() == 0;
}

}  // namespace

std::string ERRORCATCH(const kit::Error& e) {
  std::string text;
  const bool head = kit::guarded([&] {
    // All three lines or none.
    const kit::Array& cargo = e.CARGO.asArray();
    text = e.DESCRIPTION.asText() + "\r\n" + e.OPERATION.asText() + "\r\n" +
           cargo.at(1).asText() + "\r\n";
  });
  if (!head) return {};
  kit::guarded([&] {
    const kit::Array& cargo = e.CARGO.asArray();
    for (std::size_t i = 2; i <= cargo.size(); ++i) {
      if (isLineZero(cargo.at(i))) continue;
      text += stackLine(cargo.at(i));
      if (i + 1 <= cargo.size()) text += stackLine(cargo.at(i + 1));  // its caller
      break;
    }
  });
  return text;
}

kit::Value QVALEMPTY(const kit::Value& xValue) {
  switch (xValue.kind()) {
    case kit::Kind::Text: return "";
    case kit::Kind::Number: return 0;
    case kit::Kind::Date: return kit::Date{};
    case kit::Kind::Logical: return false;
    default: return xValue;
  }
}

namespace {

char foldChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Wildcard match without regard to case, iterative so that no pattern can
// make it run away.
bool wildMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || foldChar(pattern[p]) == foldChar(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool matchesFilePattern(std::string_view pattern, std::string_view name) {
  if (wildMatch(pattern, name)) return true;
  // As on Windows, "x.*" also takes names without an extension.
  if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos)
    return wildMatch(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

}  // namespace

kit::Array QFINDFILE(const std::string& cPath, const std::string& cFile) {
  namespace fs = std::filesystem;
  const std::string joined = cPath + cFile;
  const std::string folder(kit::path::folderOf(joined));
  const std::string pattern(kit::path::fileName(joined));
  std::vector<std::string> names;
  if (!pattern.empty()) {
    std::error_code ec;
    fs::directory_iterator it(kit::os::fsPath(folder.empty() ? "." : folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code fileEc;
      if (!it->is_regular_file(fileEc)) continue;
      const std::optional<std::string> programName = kit::os::fromFsPath(it->path().filename());
      if (!programName) {
        // Not a name this program can hold or open: told, never mangled.
        kit::LOGDEBUG("QFINDFILE: a file name Windows-1252 cannot write, left out:",
                 folder + kit::os::describeFsPath(it->path().filename()));
        continue;
      }
      const std::string& name = *programName;
      // Hidden files are not listed, unless asked for by a leading point.
      if (name.starts_with(".") && !pattern.starts_with(".")) continue;
      if (matchesFilePattern(pattern, name)) names.push_back(name);
    }
  }
  if (names.empty()) return kit::Array{false, "", ""};
  // In name order, as the Windows listing gives it.
  const auto first = std::min_element(names.begin(), names.end(), [](const auto& a, const auto& b) {
    const std::string fa = kit::upper(a), fb = kit::upper(b);
    return fa != fb ? fa < fb : a < b;
  });
  return kit::Array{true, *first, cPath + *first};
}

int QLOGICCHECK(const kit::Value& value, int nPos) {
  bool yes = false;
  if (value.isText())
    yes = value.asText() == "S";
  else if (value.isNumber())
    yes = value.asNumber() == 1;
  else if (value.isLogical())
    yes = value.asLogical();
  else {
    kit::Error e("Argument error", "QLOGICCHECK", kit::EG_ARG);
    e.ARGS = kit::Array{value, nPos};
    kit::raise(std::move(e));
  }
  return yes ? nPos : nPos + 1;
}

std::string QPATHOK(const std::string& cRoot) {
  return kit::path::withSeparator(cRoot);
}

kit::Value QCOLOR(const std::string& cColor, int nOption) {
  static constexpr struct {
    const char* name;
    int r, g, b;
  } kColors[] = {
      {"NEGRO", 0, 0, 0},       {"AZUL", 0, 0, 128},        {"VERDE", 0, 128, 0},
      {"CYAN", 0, 128, 128},    {"ROJO", 128, 0, 0},        {"MAGENTA", 128, 0, 128},
      {"CAFE", 128, 128, 0},    {"GRIS", 192, 192, 192},    {"GRISCLARO", 192, 192, 192},
  };
  if (nOption == 1) {
    kit::Array names;
    for (const auto& c : kColors) names.append(c.name);
    return names;
  }
  const std::string wanted = kit::upper(cColor);
  std::size_t pos = 1;
  for (std::size_t i = 0; i < std::size(kColors); ++i) {
    if (std::string_view(kColors[i].name).starts_with(wanted)) {
      pos = i + 1;
      break;
    }
  }
  if (nOption != 0) return pos;
  const auto& c = kColors[pos - 1];
  return c.r + c.g * 256 + c.b * 65536;
}

bool ISLINKED(const std::string& cFunction) {
  registerLibraryRoutines();
  auto isName = [](std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
  };
  // The calls' parentheses (and anything inside them) go; what is left is
  // names separated by commas or blanks.
  std::string list;
  int depth = 0;
  for (char c : cFunction) {
    if (c == '(') ++depth;
    if (depth == 0) list += c == ',' ? ' ' : c;
    if (c == ')' && depth > 0) --depth;
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < list.size();) {
    while (i < list.size() && kit::isBlank(list[i])) ++i;
    const std::size_t start = i;
    while (i < list.size() && !kit::isBlank(list[i])) ++i;
    if (i > start) names.push_back(list.substr(start, i - start));
  }
  if (names.empty()) return false;
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    return isName(name) && kit::isRoutineRegistered(name);
  });
}

}  // namespace qtools
