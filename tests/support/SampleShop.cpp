#include "tests/support/SampleShop.h"

#include <system_error>

#include "platform/core/CodePage.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "tools/shopgen/ShopTables.h"
#include "tests/support/TestSupport.h"

namespace sampleshop {

const std::vector<Article>& articles() {
  // codigo, descrip, unimedida, existencia, precios, impuesto, foto, linea, costo, alta, activo, notas, deleted
  static const std::vector<Article> list = {
      {"7501055300075", "Leche entera 1 lt.", "LT", 116.000, {21.50, 21.00, 20.50, 20.00, 19.50, 19.00},
       0.00, "leche.jpg", "GEN", 15.0500, 20240202, true, "Refrigerar después de abrir.", false},  // 1
      {"7501000111206", "Jamón de pavo rebanado 250 g", "PZA", 1234.500, {45.90, 44.00, 43.10, 42.00, 41.00, 40.00},
       16.00, "jamon.jpg", "GEN", 32.1300, 20240303, true, "", false},  // 2
      {"7501000913602", "Piña en almíbar 800 g", "LATA", 0.500, {32.00, 31.00, 30.00, 29.00, 28.00, 27.50},
       16.00, "", "GEN", 22.4000, 20240404, true, "", false},  // 3
      {"7502223331119", "Pañales etapa 3 (40 pzas)", "PAQ", -5.000, {259.00, 255.00, 249.90, 245.00, 240.00, 235.00},
       16.00, "panales.jpg", "GEN", 181.3000, 20240505, true, "", false},  // 4
      {"A1", "Artículo de código corto", "PZA", 0.000, {100.00, 100.00, 100.00, 100.00, 100.00, 100.00},
       16.00, "corto.jpg", "GEN", 70.0000, 20240606, true, "", false},  // 5
      {"abc-01", "Código en minúsculas", "KG", 3.250, {12.34, 12.00, 11.50, 11.00, 10.50, 10.00},
       8.00, "", "GEN", 8.6380, 20240707, true, "", false},  // 6
      {"ABC-01", "Código en mayúsculas", "KG", 7.750, {99.99, 98.00, 97.00, 96.00, 95.00, 94.00},
       16.00, "", "GEN", 69.9930, 20240808, true, "", false},  // 7
      {"X/Y.1", "Código con signos", "PZA", 1.000, {5.50, 5.50, 5.50, 5.50, 5.50, 5.50},
       16.00, "", "GEN", 3.8500, 20240909, true, "", false},  // 8
      {"123456789012345", "Código de quince posiciones", "PZA", 15.000, {15.00, 15.00, 15.00, 15.00, 15.00, 15.00},
       0.00, "", "GEN", 10.5000, 20241010, true, "", false},  // 9
      {"7500000000099", "Artículo dado de baja", "PZA", 1.000, {1.00, 1.00, 1.00, 1.00, 1.00, 1.00},
       16.00, "", "GEN", 0.7000, 20241111, true, "", true},  // 10
      {"7500000000105", "Descripción larga que ocupa cuarenta ca", "CAJA", 1000000.000, {1234567.89, 1.00, 1.00, 1.00, 1.00, 1.00},
       16.00, "larga.jpg", "GEN", 864197.5230, 20241212, true, "", false},  // 11
      {"7500000000112", "Precio en cero", "PZA", 0.000, {0.00, 0.00, 0.00, 0.00, 0.00, 0.00},
       16.00, "", "GEN", 0.0000, 20240113, true, "", false},  // 12
      {"7509291417779", "Producto de relleno 00", "LT", 189.808, {63.78, 146.87, 268.10, 117.55, 182.62, 230.38},
       16.00, "", "GEN", 44.6460, 20240214, true, "", false},  // 13
      {"7509439150001", "Producto de relleno 01", "LT", 270.706, {281.81, 114.98, 65.76, 127.21, 9.68, 67.29},
       16.00, "", "GEN", 197.2670, 20240315, true, "", false},  // 14
      {"7509783533741", "Producto de relleno 02", "PZA", 208.090, {274.96, 276.73, 30.90, 189.18, 217.37, 89.62},
       16.00, "", "GEN", 192.4720, 20240416, true, "", false},  // 15
      {"7509868344972", "Producto de relleno 03", "LT", 196.677, {256.13, 144.59, 223.38, 121.88, 199.76, 110.77},
       16.00, "", "GEN", 179.2910, 20240517, true, "", false},  // 16
      {"7509178128651", "Producto de relleno 04", "KG", 366.383, {141.33, 93.25, 254.64, 184.83, 173.87, 194.50},
       0.00, "", "GEN", 98.9310, 20240618, true, "", false},  // 17
      {"7509830388362", "Producto de relleno 05", "LT", 171.913, {254.39, 106.63, 273.02, 198.11, 183.07, 219.09},
       16.00, "", "GEN", 178.0730, 20240719, true, "", false},  // 18
      {"7509828836073", "Producto de relleno 06", "KG", 285.000, {60.75, 151.91, 145.99, 107.68, 104.48, 162.01},
       16.00, "", "GEN", 42.5250, 20240820, true, "", false},  // 19
      {"7509790328927", "Producto de relleno 07", "PZA", 399.219, {239.33, 245.11, 77.33, 252.68, 202.26, 25.89},
       0.00, "", "GEN", 167.5310, 20240921, true, "", false},  // 20
      {"7509704341929", "Producto de relleno 08", "KG", 145.142, {51.07, 77.31, 285.64, 197.34, 194.81, 89.05},
       16.00, "", "GEN", 35.7490, 20241022, true, "", false},  // 21
      {"7509771046567", "Producto de relleno 09", "PZA", 129.210, {76.78, 219.32, 293.04, 289.70, 130.07, 292.69},
       0.00, "", "GEN", 53.7460, 20241123, true, "", false},  // 22
      {"7509062027862", "Producto de relleno 10", "LT", 416.122, {293.12, 189.60, 208.82, 135.80, 157.64, 10.18},
       16.00, "", "GEN", 205.1840, 20241224, true, "", false},  // 23
      {"7509604230415", "Producto de relleno 11", "PZA", 155.182, {281.85, 223.41, 125.44, 76.46, 3.54, 263.74},
       0.00, "", "GEN", 197.2950, 20240125, true, "", false},  // 24
      {"7509939729806", "Producto de relleno 12", "KG", 100.204, {30.61, 172.44, 269.07, 177.83, 148.21, 281.45},
       16.00, "", "GEN", 21.4270, 20240226, true, "", false},  // 25
      {"7509487059646", "Producto de relleno 13", "PZA", 78.483, {257.40, 243.53, 169.44, 41.41, 129.34, 80.69},
       0.00, "", "GEN", 180.1800, 20240327, true, "", false},  // 26
      {"7509685878315", "Producto de relleno 14", "LT", 20.200, {40.77, 50.80, 161.92, 81.13, 100.34, 152.26},
       16.00, "", "GEN", 28.5390, 20240428, true, "", false},  // 27
      {"7509555143970", "Producto de relleno 15", "PZA", 289.979, {231.31, 96.90, 122.57, 114.69, 297.38, 45.05},
       0.00, "", "GEN", 161.9170, 20240501, true, "", false},  // 28
      {"7509519961985", "Producto de relleno 16", "PZA", 282.983, {285.72, 110.10, 89.37, 160.75, 35.18, 269.13},
       0.00, "", "GEN", 200.0040, 20240602, true, "", false},  // 29
      {"7509040901610", "Producto de relleno 17", "PZA", 93.961, {235.87, 176.45, 49.44, 135.82, 204.59, 48.52},
       0.00, "", "GEN", 165.1090, 20240703, true, "", false},  // 30
  };
  return list;
}

const std::vector<Synonym>& synonyms() {
  static const std::vector<Synonym> list = {
      {"SIN-LECHE", "7501055300075"},       // an article's other name
      {"0075010553000", "7501055300075"},   // a second bar code of the same article
      {"7509999999999", "7509999999998"},   // names no article
      {"sin-jamon", "7501000111206"},       // lower case
      {"7500000000099X", "7500000000099"},  // names the deleted article
  };
  return list;
}

namespace {

std::string cp1252(const char* utf8) { return kit::fromUtf8(utf8, "CP1252"); }

kit::Date date(int yyyymmdd) { return kit::Date::fromYmd(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100); }

// A fixed header date, so that the files are the same bytes every time.
dbfw::TableDef dated(dbfw::TableDef def) {
  def.lastUpdate = kit::Date::fromYmd(2024, 12, 13);
  return def;
}

}  // namespace

void write(const std::filesystem::path& dir) {
  {
    dbfw::TableWriter w((dir / "Articulo").string(), dated(shopgen::articuloDef()));
    for (const Article& a : articles()) {
      std::vector<kit::Value> row = {kit::Value(std::string(a.codigo)), kit::Value(cp1252(a.descrip)), kit::Value(std::string(a.unimedida)),
             kit::Value(a.existencia)};
      for (const double p : a.precios) row.emplace_back(p);
      row.emplace_back(a.impuesto);
      row.emplace_back(std::string(a.foto));
      row.emplace_back(std::string(a.linea));
      row.emplace_back(a.costo);
      row.emplace_back(date(a.alta));
      row.emplace_back(a.activo);
      if (*a.notas) row.emplace_back(cp1252(a.notas));
      else row.emplace_back();
      w.append(row, a.deleted);
    }
    w.finish();
  }
  {
    dbfw::TableWriter w((dir / "ArtSinnm").string(), dated(shopgen::artSinnmDef()));
    for (const Synonym& s : synonyms()) w.append({std::string(s.sinonimo), std::string(s.codigo)});
    w.finish();
  }
  {
    dbfw::TableWriter w((dir / "Params").string(), dated(shopgen::paramsDef()));
    w.append({cp1252("Abarrotes La Esperanza"), kPrecioVta, 1});
    w.finish();
  }
}

const std::filesystem::path& dir() {
  static const testing_support::ScratchDir scratch("shop");
  static const bool written = (write(scratch.path()), true);
  (void)written;
  return scratch.path();
}

void copyTables(const std::filesystem::path& to, const std::vector<std::string>& tables) {
  namespace fs = std::filesystem;
  for (const std::string& table : tables)
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
      const fs::path from = dir() / (table + ext);
      if (!fs::exists(from)) continue;
      // Removed first: MinGW's copy_file takes any two files for the same one
      // when asked to overwrite (it compares inode numbers Windows has not).
      fs::remove(to / (table + ext));
      fs::copy_file(from, to / (table + ext));
      fs::permissions(to / (table + ext), fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace);
    }
}

}  // namespace sampleshop
