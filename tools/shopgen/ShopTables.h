// The shop tables in the inventory system's layout, and generators of shops:
// a small demo shop with Spanish articles and a bulk shop of any size for
// the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dbfwriter/DbfTypes.h"

namespace shopgen {

dbfw::TableDef articuloDef();  // Articulo: fields, tags Codigo, Descrip, Linea, Existencia, Alta
dbfw::TableDef artSinnmDef();  // ArtSinnm: SINONIMO, CODIGO; tags Sinonimo, Codigo
dbfw::TableDef paramsDef();    // Params: EMPRESA, PRECIOVTA, ORDEN; no index

// The EAN-13 check digit of twelve digits.
char eanCheckDigit(const std::string& twelveDigits);

struct DemoArticle {
  std::string codigo;
  const char* descrip;  // UTF-8
  const char* unidad;
  double existencia;
  double precios[6];  // PRECIO1..PRECIO5, PRECIOMIN
  double impuesto;
  const char* foto;  // "" when the article has no photo
  const char* linea;
  const char* notas;  // UTF-8, "" for none
  kit::Date alta;
  bool deleted;
};

struct DemoSynonym {
  std::string sinonimo;
  std::string codigo;
  const char* what;  // what the synonym shows off
};

// Another spelling of a demo article's bar code, as a scanner may send it
// (kind "grafia" in codigos-demo.txt).
struct DemoSpelling {
  std::string spelling;
  std::string codigo;  // the article's code as the table holds it
};

const std::vector<DemoArticle>& demoArticles();
const std::vector<DemoSpelling>& demoSpellings();
// Scale labels of the demo's articles sold by weight, in the common Mexican
// layout: prefix 2, the article's code in digits 2 to 7, the weight in grams
// in digits 8 to 12, the EAN-13 check digit (kind "etiqueta").
const std::vector<DemoSpelling>& demoScaleLabels();
const std::vector<DemoSynonym>& demoSynonyms();
// Background colour (0xRRGGBB) of the demo photos of a product line.
std::uint32_t lineColour(const std::string& linea);

struct DemoOptions {
  int precioVta = 1;  // Params.PRECIOVTA, 1 to 6
  kit::Date date;     // the tables' header date; empty: today
};

// DIR/Datos (Articulo, ArtSinnm, Params), DIR/Imagenes and DIR/Usuarios
// (made empty; the photos are drawn by demophotos), and DIR/codigos-demo.txt
// (code, what it shows, description; UTF-8, tab-separated).
void writeDemoShop(const std::string& dir, const DemoOptions& options);

// The code of bulk article i (0-based) and of its synonym: 13 digits,
// unique for every i below one thousand million.
std::string bulkArticleCode(std::uint32_t i, std::uint64_t seed);
std::string bulkSynonymCode(std::uint32_t i, std::uint64_t seed);

// Articulo, ArtSinnm and Params with `articles` articles straight in DIR,
// the same bytes for the same seed and date; plus DIR/codigos.txt, a sample
// of codes to look up (code, kind).
void writeBulkShop(const std::string& dir, std::uint32_t articles, std::uint64_t seed, kit::Date date);

}  // namespace shopgen
