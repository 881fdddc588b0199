#include "Quorel/Source/NotFoundLog.h"

#include <algorithm>
#include <map>

#include "platform/core/AppendFile.h"
#include "platform/core/Path.h"
#include "platform/core/TextFile.h"
#include "platform/core/Value.h"
#include "qTools/Source/qToolsDisk.h"

namespace quorel {
namespace {

constexpr std::size_t kMaxCode = 64;

std::string isoDate(const kit::Date& day) { return kit::formatDate(day, "yyyy-mm-dd"); }

}  // namespace

std::string NotFoundLogPath(const std::string& usersFolder, const kit::Date& day) {
  return kit::path::withSeparator(usersFolder) + "Bitacoras" + kit::kPathSeparator + "NoEncontrados(" +
         isoDate(day) + ").txt";
}

int LogNotFound(const std::string& usersFolder, std::string_view code, const kit::Timestamp& when) {
  std::string clean(code.substr(0, std::min(code.size(), kMaxCode)));
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  const std::string path = NotFoundLogPath(usersFolder, when.date());
  qtools::QMAKETREEDIR(kit::path::withSeparator(usersFolder) + "Bitacoras" + kit::kPathSeparator);
  return kit::os::appendToFile(path, isoDate(when.date()) + " " + kit::formatTime(when.millis) + "\t" + clean + "\r\n");
}

std::vector<NotFoundCount> SummariseNotFound(const std::string& file) {
  std::map<std::string, NotFoundCount> byCode;
  const std::optional<std::string> text = kit::readWholeFile(file);
  if (!text) return {};
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "YYYY-MM-DD hh:mm:ss" TAB code
    if (line.size() < 21 || line[10] != ' ' || line[19] != '\t') continue;
    const std::string code = line.substr(20);
    const std::string time = line.substr(11, 8);
    NotFoundCount& c = byCode[code];
    if (c.nVeces++ == 0) {
      c.cCodigo = code;
      c.cPrimera = time;
    }
    c.cUltima = time;
  }
  std::vector<NotFoundCount> out;
  for (auto& [code, c] : byCode) out.push_back(std::move(c));
  std::stable_sort(out.begin(), out.end(), [](const NotFoundCount& a, const NotFoundCount& b) { return a.nVeces > b.nVeces; });
  return out;
}

}  // namespace quorel
