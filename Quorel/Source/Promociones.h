// Promotion pictures shown while the kiosk is idle, without windows.
//
//   [Promociones]
//   Carpeta=C:\Quorel\Promociones\   ; the folder of pictures; none: no promotions
//   Intervalo=8                      ; seconds each picture shows (0.1 to 3600)
//
// The pictures are the folder's .jpg, .jpeg, .png, .bmp and .gif files, in
// the order of their names. A name that carries "_hasta_YYYY-MM-DD"
// (oferta_hasta_2026-12-31.jpg) shows up to and including that day.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace quorel {

inline constexpr int kPromotionIntervalMs = 8000;

struct PromotionSettings {
  std::string cCarpeta;  // program text, ends with a separator
  int nIntervaloMs = kPromotionIntervalMs;
};

// Section "Promociones" of the settings file: nullopt when no folder is set.
// An interval that is no number in range keeps the default, and `error`
// says so.
std::optional<PromotionSettings> ReadPromotionSettings(const std::string& iniFile, std::string* error = nullptr);

// The last day a picture shows, from "_hasta_YYYY-MM-DD" in its name;
// nullopt for a name without one (or with an impossible date).
std::optional<kit::Date> PromotionEndDate(std::string_view fileName);

// The folder's pictures to show on that day, full names, in name order.
// A missing or unreadable folder has none.
std::vector<std::string> PromotionPictures(const std::string& folder, const kit::Date& today);

}  // namespace quorel
