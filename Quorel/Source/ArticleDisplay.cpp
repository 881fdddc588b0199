#include "Quorel/Source/ArticleDisplay.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Error.h"
#include "platform/core/Picture.h"
#include "platform/core/Value.h"

namespace quorel {
namespace {

// The six before-tax prices, by the shop's price level 1 to 6.
constexpr const char* kPriceFields[] = {"PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4", "PRECIO5", "PRECIOMIN"};

}  // namespace

std::string SearchKey(std::string_view code) {
  std::string key(code.substr(0, std::min(code.size(), kCodeWidth)));
  key.resize(kCodeWidth, ' ');
  return key;
}

const char* PriceField(double level) {
  if (!(level >= 1 && level <= 6) || level != std::floor(level)) {
    kit::Error e("Price level out of range", "PARAMS:PRECIOVTA", kit::EG_BOUND);
    e.ARGS = kit::Array{kit::Value(level)};
    kit::raise(std::move(e));
  }
  return kPriceFields[static_cast<int>(level) - 1];
}

double PriceWithTax(double price, double taxPercent) { return price + price * (taxPercent / 100); }

std::string PhotoPath(std::string_view images, std::string_view foto) {
  // FOTO without the spaces that fill its field: the joined path then ends
  // in the file's last character, as kit::trimmed would leave it.
  while (!foto.empty() && foto.back() == ' ') foto.remove_suffix(1);
  const std::string_view file = std::all_of(foto.begin(), foto.end(), kit::isBlank) ? kNoImagen : foto;
  std::string path;
  path.reserve(images.size() + file.size());
  path.append(images).append(file);
  path.erase(path.begin(), std::find_if_not(path.begin(), path.end(), kit::isBlank));
  return path;
}

NumberTexts ShownNumbers(const ProductDisplay& d) {
  return {kit::formatPicture(d.nExistencia, kPictureExistencia), kit::formatPicture(d.nPrecio, kPicturePrecio),
          d.oLectura ? ScaleText(*d.oLectura, d.cUniMed) : std::string()};
}

}  // namespace quorel
