// What the kiosk shows of an article, and what both routes of the lookup
// (the DBF tables, a database) and the places that show it (the window,
// quorel-lookup, speech) share: the search key, the price field of a price
// level, the price with tax, the photo path, the two pictures and the
// messages. Nothing here reads a table.
//
// Text is Windows-1252, the program's text: a source whose table holds
// another code page recodes it once, where it reads it. The numbers stay
// numbers until they are shown: ShownNumbers applies the pictures, for the
// window's labels and quorel-lookup's JSON alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Quorel/Source/ScaleLabel.h"

namespace quorel {

// "El Código ingresado no existe." in Windows-1252.
inline constexpr const char* kMsgCodigoNoExiste = "El C\xF3" "digo ingresado no existe.";
// "No se pudo leer el catálogo de artículos. Avise al encargado." in
// Windows-1252: the product tables cannot be read just now.
inline constexpr const char* kMsgCatalogoNoDisponible =
    "No se pudo leer el cat\xE1" "logo de art\xED" "culos. Avise al encargado.";

// Width of the article and synonym keys.
inline constexpr std::size_t kCodeWidth = 15;

// The pictures of the stock and of the price: 15 characters each.
inline constexpr const char* kPictureExistencia = "999,999,999.999";
inline constexpr const char* kPicturePrecio = "#999,999,999.99";
// The photo shown for an article without one, in the images folder.
inline constexpr const char* kNoImagen = "NoImagen.jpg";

// The search key: the code cut or filled with blanks to exactly 15 positions.
std::string SearchKey(std::string_view code);

// The before-tax price field of a price level (Params' PRECIOVTA): PRECIO1
// to PRECIO5 for 1 to 5, PRECIOMIN for 6. Raises kit::Error (EG_BOUND) for
// any other level.
const char* PriceField(double level);

// P + P × tax / 100, in floating point as the inventory computes it.
double PriceWithTax(double price, double taxPercent);

// The photo file the image box loads: the images folder followed by FOTO, or
// by "NoImagen.jpg" when FOTO is blank, with blanks off both ends of the
// joined path.
std::string PhotoPath(std::string_view images, std::string_view foto);

// What the window shows of an article: texts in Windows-1252, numbers as
// numbers.
struct ProductDisplay {
  std::uint32_t nRecNo = 0;      // the article's record; 0 on the SQL route
  std::string cDescripcion;      // DESCRIP, trailing blanks off
  std::string cUniMed;           // UNIMEDIDA, trailing blanks off
  double nExistencia = 0;        // EXISTENCIA
  double nPrecio = 0;            // the price with tax at the shop's price level
  std::string cFoto;             // the photo file (PhotoPath)
  std::optional<ScaleReading> oLectura;  // what a scale label carried; none for other codes
};

// The display's numbers as the labels show them.
struct NumberTexts {
  std::string cExistencias;  // the stock through "999,999,999.999"
  std::string cPrecio;       // the price through "#999,999,999.99"
  std::string cMedida;       // a scale label's weight or amount; "" for other codes
};
NumberTexts ShownNumbers(const ProductDisplay& d);

}  // namespace quorel
