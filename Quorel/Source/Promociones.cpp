#include "Quorel/Source/Promociones.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/Ini.h"
#include "platform/core/NumberText.h"
#include "platform/core/Os.h"
#include "platform/core/Path.h"

namespace quorel {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isPicture(const std::string& name) {
  const std::string n = lower(name);
  for (const char* ext : {".jpg", ".jpeg", ".png", ".bmp", ".gif"}) {
    const std::string e(ext);
    if (n.size() > e.size() && n.compare(n.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<PromotionSettings> ReadPromotionSettings(const std::string& iniFile, std::string* error) {
  if (error) error->clear();
  const kit::TIni ini(iniFile);
  const std::string folder = kit::trimmed(ini.GetEntry("Promociones", "Carpeta"));
  if (folder.empty()) return std::nullopt;
  PromotionSettings s;
  s.cCarpeta = kit::path::withSeparator(folder);
  const std::string interval = kit::trimmed(ini.GetEntry("Promociones", "Intervalo"));
  if (!interval.empty()) {
    const std::optional<double> seconds = kit::parseNumber(interval);
    if (seconds && *seconds >= 0.1 && *seconds <= 3600)
      s.nIntervaloMs = static_cast<int>(std::lround(*seconds * 1000));
    else if (error)
      *error = "Promociones: Intervalo=" + interval;
  }
  return s;
}

std::optional<kit::Date> PromotionEndDate(std::string_view fileName) {
  const std::string n = lower(std::string(fileName));
  const std::string tag = "_hasta_";
  const auto at = n.rfind(tag);
  if (at == std::string::npos || n.size() < at + tag.size() + 10) return std::nullopt;
  const std::string d = n.substr(at + tag.size(), 10);
  if (d[4] != '-' || d[7] != '-') return std::nullopt;
  const std::string digits = d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const kit::Date date = kit::Date::fromDtos(digits);
  if (date.empty()) return std::nullopt;
  return date;
}

std::vector<std::string> PromotionPictures(const std::string& folder, const kit::Date& today) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(kit::os::fsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::optional<std::string> name = kit::os::fromFsPath(it->path().filename());
    if (!name || !isPicture(*name)) continue;
    if (const auto last = PromotionEndDate(*name); last && today.julian > last->julian) continue;
    names.push_back(*name);
  }
  std::sort(names.begin(), names.end());
  for (std::string& n : names) n = kit::path::withSeparator(folder) + n;
  return names;
}

}  // namespace quorel
