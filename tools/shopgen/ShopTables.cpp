#include "tools/shopgen/ShopTables.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/core/CodePage.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"

namespace shopgen {

using dbfw::FieldType;

dbfw::TableDef articuloDef() {
  dbfw::TableDef s;
  s.fields = {
      {"CODIGO", FieldType::Character, 15},   {"DESCRIP", FieldType::Character, 40},
      {"UNIMEDIDA", FieldType::Character, 6}, {"EXISTENCIA", FieldType::Numeric, 14, 3},
      {"PRECIO1", FieldType::Numeric, 12, 2}, {"PRECIO2", FieldType::Numeric, 12, 2},
      {"PRECIO3", FieldType::Numeric, 12, 2}, {"PRECIO4", FieldType::Numeric, 12, 2},
      {"PRECIO5", FieldType::Numeric, 12, 2}, {"PRECIOMIN", FieldType::Numeric, 12, 2},
      {"IMPUESTO", FieldType::Numeric, 6, 2}, {"FOTO", FieldType::Character, 40},
      {"LINEA", FieldType::Character, 5},     {"COSTO", FieldType::Numeric, 14, 4},
      {"FECHAALTA", FieldType::Date},         {"ACTIVO", FieldType::Logical},
      {"NOTAS", FieldType::Memo},
  };
  s.tags = {
      {"Codigo", "CODIGO"},
      {"Descrip", "Upper(DESCRIP)"},
      {"Linea", "LINEA+CODIGO"},
      {"Existencia", "EXISTENCIA"},
      {"Alta", "FECHAALTA", true},
  };
  return s;
}

dbfw::TableDef artSinnmDef() {
  dbfw::TableDef s;
  s.fields = {{"SINONIMO", FieldType::Character, 15}, {"CODIGO", FieldType::Character, 15}};
  s.tags = {{"Sinonimo", "SINONIMO"}, {"Codigo", "CODIGO"}};
  return s;
}

dbfw::TableDef paramsDef() {
  dbfw::TableDef s;
  s.fields = {{"EMPRESA", FieldType::Character, 30},
              {"PRECIOVTA", FieldType::Numeric, 1},
              {"ORDEN", FieldType::Numeric, 3}};
  return s;
}

char eanCheckDigit(const std::string& d) {
  int sum = 0;
  for (std::size_t i = 0; i < 12 && i < d.size(); ++i) sum += (d[i] - '0') * (i % 2 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

namespace {

std::string ean(const std::string& twelve) { return twelve + eanCheckDigit(twelve); }

kit::Date ymd(int y, int m, int d) { return kit::Date::fromYmd(y, m, d); }

std::string cp1252(const char* utf8) { return kit::fromUtf8(utf8, "CP1252"); }

}  // namespace

const std::vector<DemoArticle>& demoArticles() {
  static const std::vector<DemoArticle> list = {
      {ean("750105530007"), "Leche entera 1 L", "LT", 48, {26.50, 26.00, 25.50, 25.00, 24.50, 24.00}, 0,
       "leche-entera.jpg", "LAC", "Refrigerar después de abrir.", ymd(2023, 2, 2), false},
      {ean("750100011120"), "Jamón de pavo rebanado 250 g", "PZA", 22, {45.90, 44.00, 43.10, 42.00, 41.00, 40.00}, 0,
       "jamon-pavo.jpg", "CAR", "", ymd(2023, 3, 3), false},
      {ean("750100091360"), "Piña en almíbar 800 g", "LATA", 15, {32.00, 31.00, 30.00, 29.00, 28.00, 27.50}, 0,
       "pina-almibar.jpg", "ABA", "", ymd(2023, 4, 4), false},
      {ean("750222333111"), "Pañales etapa 3 (40 piezas)", "PAQ", 8,
       {259.00, 255.00, 249.90, 245.00, 240.00, 235.00}, 16, "panales.jpg", "HIG",
       "Promoción: segunda pieza a mitad de precio.", ymd(2023, 5, 5), false},
      {ean("750104512345"), "Café tostado y molido 400 g", "BOLSA", 30, {98.50, 96.00, 94.00, 92.00, 90.00, 88.00}, 0,
       "cafe-molido.jpg", "ABA", "", ymd(2023, 6, 6), false},
      {ean("750123400011"), "Azúcar estándar 1 kg", "KG", 120.75, {32.90, 32.00, 31.50, 31.00, 30.50, 30.00}, 0,
       "azucar.jpg", "ABA", "", ymd(2023, 7, 7), false},
      {ean("750123400028"), "Aceite de maíz 1 L", "LT", 36, {54.90, 53.50, 52.00, 51.00, 50.00, 48.50}, 0,
       "aceite-maiz.jpg", "ABA", "", ymd(2023, 8, 8), false},
      {ean("750123400035"), "Frijol negro 900 g", "BOLSA", 40, {38.50, 37.90, 37.00, 36.50, 36.00, 35.00}, 0,
       "frijol-negro.jpg", "ABA", "", ymd(2023, 9, 9), false},
      {ean("750123400042"), "Arroz súper extra 1 kg", "KG", 85.25, {29.90, 29.00, 28.50, 28.00, 27.50, 26.90}, 0,
       "arroz.jpg", "ABA", "", ymd(2023, 10, 10), false},
      {ean("750123400059"), "Atún en agua 140 g", "LATA", 64, {21.50, 21.00, 20.50, 20.00, 19.50, 18.90}, 0,
       "atun.jpg", "ABA", "", ymd(2023, 11, 11), false},
      {ean("750123400066"), "Jabón de tocador 150 g", "PZA", 72, {18.90, 18.50, 18.00, 17.50, 17.00, 16.50}, 16,
       "jabon.jpg", "HIG", "", ymd(2023, 12, 12), false},
      {ean("750123400073"), "Champú anticaspa 750 ml", "PZA", 12, {89.00, 87.50, 86.00, 84.50, 83.00, 80.00}, 16,
       "champu.jpg", "HIG", "", ymd(2024, 1, 13), false},
      {ean("750123400080"), "Papel higiénico 12 rollos", "PAQ", 18, {119.00, 117.00, 115.00, 113.00, 111.00, 108.00},
       16, "papel-higienico.jpg", "HIG", "", ymd(2024, 2, 14), false},
      {ean("750123400097"), "Tortillas de maíz 1 kg", "KG", 25.5, {22.00, 21.80, 21.50, 21.20, 21.00, 20.00}, 0,
       "tortillas.jpg", "PAN", "", ymd(2024, 3, 15), false},
      {ean("750123400103"), "Huevo blanco 18 piezas", "PAQ", 20, {62.50, 61.00, 60.00, 59.00, 58.00, 56.00}, 0,
       "huevo.jpg", "LAC", "", ymd(2024, 4, 16), false},
      {"4011", "Plátano tabasco", "KG", 54.32, {19.90, 19.50, 19.00, 18.50, 18.00, 17.00}, 0, "platano.jpg", "FRU",
       "Precio por kilogramo.", ymd(2024, 5, 17), false},
      {"4048", "Limón sin semilla", "KG", 31.78, {34.90, 34.00, 33.50, 33.00, 32.50, 31.00}, 0, "limon.jpg", "FRU",
       "", ymd(2024, 6, 18), false},
      {"4087", "Jitomate saladet", "KG", -2.15, {27.90, 27.50, 27.00, 26.50, 26.00, 25.00}, 0, "jitomate.jpg", "FRU",
       "", ymd(2024, 7, 19), false},
      {ean("750123400110"), "Pan de caja integral 680 g", "PZA", 14, {52.00, 51.00, 50.50, 50.00, 49.50, 48.00}, 0,
       "pan-integral.jpg", "PAN", "", ymd(2024, 8, 20), false},
      {ean("750123400127"), "Galletas de avena 300 g", "PAQ", 26, {34.50, 34.00, 33.50, 33.00, 32.50, 31.00}, 16,
       "galletas-avena.jpg", "PAN", "", ymd(2024, 9, 21), false},
      {ean("750123400134"), "Chocolate en tableta 90 g", "PZA", 0, {24.00, 23.50, 23.00, 22.50, 22.00, 21.00}, 16,
       "chocolate.jpg", "ABA", "", ymd(2024, 10, 22), false},
      {ean("750123400141"), "Agua purificada 1.5 L", "PZA", 96, {14.50, 14.00, 13.80, 13.50, 13.00, 12.00}, 0,
       "agua.jpg", "BEB", "", ymd(2024, 11, 23), false},
      {ean("750123400158"), "Refresco sabor limón 600 ml", "PZA", 48, {19.00, 18.50, 18.00, 17.50, 17.00, 16.00},
       16, "refresco-limon.jpg", "BEB", "", ymd(2024, 12, 24), false},
      {ean("750123400165"), "Cerveza clara 355 ml", "PZA", 120, {22.50, 22.00, 21.50, 21.00, 20.50, 19.50}, 16, "",
       "BEB", "", ymd(2023, 1, 25), false},
      {ean("750123400172"), "Detergente en polvo 1 kg", "BOLSA", 22, {46.90, 46.00, 45.00, 44.00, 43.00, 41.50}, 16,
       "detergente.jpg", "LIM", "", ymd(2023, 2, 26), false},
      {ean("750123400189"), "Suavizante de telas 850 ml", "PZA", 9, {38.90, 38.00, 37.50, 37.00, 36.50, 35.00}, 16,
       "", "LIM", "", ymd(2023, 3, 27), false},
      {ean("750123400196"), "Crema ácida 200 ml", "PZA", 17, {21.90, 21.50, 21.00, 20.50, 20.00, 19.00}, 0,
       "crema-acida.jpg", "LAC", "", ymd(2023, 4, 28), false},
      {ean("750123400202"), "Queso añejo rallado 250 g", "PZA", 11, {64.00, 63.00, 62.00, 61.00, 60.00, 58.00}, 0,
       "", "LAC", "", ymd(2023, 5, 29), false},
      {ean("750123400219"), "Mantequilla con sal 90 g", "PZA", 23, {27.50, 27.00, 26.50, 26.00, 25.50, 24.50}, 0,
       "mantequilla.jpg", "LAC", "", ymd(2023, 6, 30), false},
      {ean("750123400226"), "Canela en rama 50 g (descontinuado)", "PZA", 5, {18.00, 17.50, 17.00, 16.50, 16.00, 15.00},
       0, "canela.jpg", "ABA", "Dado de baja por el proveedor.", ymd(2022, 7, 1), true},
      {ean("750123400233"), "Pantalla LED 55 pulgadas", "PZA", 3,
       {12499.00, 12299.00, 12099.00, 11899.00, 11699.00, 10999.00}, 16, "pantalla-led.jpg", "ELE",
       "Garantía de un año con el fabricante.", ymd(2024, 11, 30), false},
      // Codes as other bar codes print them: a UPC-A of 12 digits, an EAN-13
      // stored with its leading 0, a UPC-E of 8 digits and an EAN-8. A
      // scanner may send each spelled another way (demoSpellings).
      {"036000291452", "Pañuelos faciales 90 hojas", "PZA", 16, {32.50, 32.00, 31.50, 31.00, 30.50, 29.00}, 16,
       "panuelos.jpg", "HIG", "", ymd(2025, 1, 10), false},
      {"0070847811169", "Bebida energética 473 ml", "PZA", 24, {35.00, 34.50, 34.00, 33.50, 33.00, 31.50}, 16,
       "bebida-energetica.jpg", "BEB", "", ymd(2025, 2, 11), false},
      {"04252614", "Goma de mascar menta 10 piezas", "PAQ", 60, {12.50, 12.30, 12.00, 11.80, 11.50, 11.00}, 16,
       "goma-menta.jpg", "ABA", "", ymd(2025, 3, 12), false},
      {"96385074", "Pila alcalina AA (2 piezas)", "PAQ", 30, {45.00, 44.00, 43.00, 42.00, 41.00, 39.00}, 16,
       "pila-aa.jpg", "ELE", "", ymd(2025, 4, 13), false},
      // Sold by weight: the scale prints labels that carry these codes
      // (demoScaleLabels).
      {"000101", "Pechuga de pollo", "KG", 18.4, {89.90, 88.00, 87.00, 86.00, 85.00, 82.00}, 0,
       "pechuga-pollo.jpg", "CAR", "Precio por kilogramo.", ymd(2025, 5, 14), false},
      {"000102", "Bistec de res", "KG", 9.75, {219.00, 215.00, 212.00, 209.00, 205.00, 199.00}, 0,
       "bistec-res.jpg", "CAR", "Precio por kilogramo.", ymd(2025, 5, 14), false},
  };
  return list;
}

const std::vector<DemoSynonym>& demoSynonyms() {
  static const std::vector<DemoSynonym> list = {
      {ean("750105530010"), ean("750105530007"), "sinonimo"},      // a second bar code of the milk
      {"CAFE", ean("750104512345"), "sinonimo"},                   // a word typed at the counter
      {"PLATANO", "4011", "sinonimo"},
      {ean("750999999999"), ean("750000000000"), "sinonimo-sin-articulo"},
      {"CANELA", ean("750123400226"), "sinonimo-de-baja"},
  };
  return list;
}

const std::vector<DemoSpelling>& demoSpellings() {
  static const std::vector<DemoSpelling> list = {
      {"0036000291452", "036000291452"},   // the UPC-A as an EAN-13
      {"070847811169", "0070847811169"},   // the EAN-13 as the UPC-A a scanner sends
      {"042100005264", "04252614"},        // the UPC-E expanded to its UPC-A
      {"0042100005264", "04252614"},       // ... and to its EAN-13
      {"0000096385074", "96385074"},       // the EAN-8 padded to 13 digits
  };
  return list;
}

const std::vector<DemoSpelling>& demoScaleLabels() {
  static const std::vector<DemoSpelling> list = {
      {"2000101012504", "000101"},  // 1.250 kg of chicken breast
      {"2000102007509", "000102"},  // 0.750 kg of beef steak
  };
  return list;
}

std::uint32_t lineColour(const std::string& linea) {
  static constexpr std::pair<std::string_view, std::uint32_t> kColours[] = {
      {"LAC", 0x2F6DB5}, {"CAR", 0xB5412F}, {"ABA", 0xD98E04}, {"HIG", 0x7B4FA8}, {"PAN", 0x9C6B30},
      {"FRU", 0x3E9B3A}, {"BEB", 0x1B998B}, {"LIM", 0x5A6B7C}, {"ELE", 0x333A45},
  };
  for (const auto& [line, colour] : kColours)
    if (linea == line) return colour;
  return 0x777777;
}

namespace {

// Writes a whole table dated `date` (empty: today); fill appends the records.
void writeTable(const std::string& path, dbfw::TableDef def, kit::Date date,
                const std::function<void(dbfw::TableWriter&)>& fill) {
  def.lastUpdate = date;
  dbfw::TableWriter w(path, std::move(def));
  fill(w);
  w.finish();
}

// An Articulo record by field; texts already in Windows-1252.
struct ArticuloRecord {
  std::string codigo;
  std::string descrip;
  std::string unidad;
  double existencia = 0;
  std::array<double, 6> precios{};  // PRECIO1..PRECIO5, PRECIOMIN
  double impuesto = 0;
  std::string foto;  // "": no photo
  std::string linea;
  double costo = 0;
  kit::Date alta;
  bool activo = true;
  std::string notas;  // "": no memo
};

// The record's values in the order of articuloDef()'s fields; `row` is
// reused so that a big table does not allocate a row per record.
void articuloValues(ArticuloRecord&& r, std::vector<kit::Value>& row) {
  row = {std::move(r.codigo), std::move(r.descrip), std::move(r.unidad), r.existencia,
         r.precios[0], r.precios[1], r.precios[2], r.precios[3], r.precios[4], r.precios[5],
         r.impuesto, std::move(r.foto), std::move(r.linea), r.costo, r.alta, r.activo, std::move(r.notas)};
}

void writeParams(const std::string& path, int precioVta, kit::Date date) {
  writeTable(path, paramsDef(), date,
             [&](dbfw::TableWriter& w) { w.append({cp1252("Abarrotes La Esperanza"), precioVta, 1}); });
}

}  // namespace

void writeDemoShop(const std::string& dir, const DemoOptions& options) {
  if (options.precioVta < 1 || options.precioVta > 6)
    dbfw::fail("PRECIOVTA must be 1 to 6", std::to_string(options.precioVta), kit::EG_ARG);
  namespace fs = std::filesystem;
  const fs::path root(dir);
  for (const char* sub : {"Datos", "Imagenes", "Usuarios"}) fs::create_directories(root / sub);
  const std::string datos = (root / "Datos").string() + "/";

  writeTable(datos + "Articulo", articuloDef(), options.date, [](dbfw::TableWriter& w) {
    std::vector<kit::Value> row;
    for (const DemoArticle& a : demoArticles()) {
      articuloValues({.codigo = a.codigo,
                      .descrip = cp1252(a.descrip),
                      .unidad = a.unidad,
                      .existencia = a.existencia,
                      .precios = std::to_array(a.precios),
                      .impuesto = a.impuesto,
                      .foto = a.foto,
                      .linea = a.linea,
                      .costo = std::round(a.precios[4] * 0.72 * 10000) / 10000,
                      .alta = a.alta,
                      .activo = !a.deleted,
                      .notas = cp1252(a.notas)},
                     row);
      w.append(row, a.deleted);
    }
  });
  writeTable(datos + "ArtSinnm", artSinnmDef(), options.date, [](dbfw::TableWriter& w) {
    for (const DemoSynonym& s : demoSynonyms()) w.append({s.sinonimo, s.codigo});
  });

  writeParams(datos + "Params", options.precioVta, options.date);

  std::ofstream list(root / "codigos-demo.txt", std::ios::binary | std::ios::trunc);
  list << "# Códigos de la tienda de demostración: código, qué muestra, descripción.\n";
  auto describe = [](const std::string& codigo) -> std::string {
    for (const DemoArticle& a : demoArticles())
      if (a.codigo == codigo) return a.descrip;
    return "";
  };
  for (const DemoArticle& a : demoArticles())
    list << a.codigo << '\t' << (a.deleted ? "baja" : "articulo") << '\t' << a.descrip << '\n';
  for (const DemoSynonym& s : demoSynonyms())
    list << s.sinonimo << '\t' << s.what << '\t' << describe(s.codigo) << '\n';
  for (const DemoSpelling& s : demoSpellings()) list << s.spelling << '\t' << "grafia" << '\t' << describe(s.codigo) << '\n';
  for (const DemoSpelling& s : demoScaleLabels()) list << s.spelling << '\t' << "etiqueta" << '\t' << describe(s.codigo) << '\n';
  list << ean("750000000017") << '\t' << "inexistente" << '\t' << '\n';
  if (!list) dbfw::fail("cannot write the list of demo codes", (root / "codigos-demo.txt").string(), kit::EG_WRITE);
}

namespace {

constexpr std::uint64_t kBillion = 1000000000ull;

// A reproducible stream of numbers per article (SplitMix64).
class Dice {
 public:
  Dice(std::uint64_t seed, std::uint64_t item) : state_(seed * 0x9E3779B97F4A7C15ull ^ (item + 0x632BE59BD9B4E019ull)) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  std::uint64_t state_;
};

std::string digits9(std::uint64_t n) {
  std::string s = std::to_string(n % kBillion);
  return std::string(9 - s.size(), '0') + s;
}

// Multiplying by a number prime to 10 permutes 0..10^9-1, so codes never repeat.
std::string permutedCode(const char* prefix, std::uint32_t i, std::uint64_t seed, std::uint64_t factor,
                         std::uint64_t salt) {
  const std::uint64_t shift = ((seed % kBillion) * salt + 12345) % kBillion;
  return ean(prefix + digits9((std::uint64_t{i} % kBillion) * factor % kBillion + shift));
}

const char* const kProducts[] = {"Leche", "Café", "Azúcar", "Arroz", "Frijol", "Aceite", "Atún", "Jabón",
                                 "Champú", "Galletas", "Pan", "Queso", "Jamón", "Yogur", "Refresco", "Agua",
                                 "Cerveza", "Detergente", "Papel higiénico", "Tortillas", "Chocolate", "Cereal",
                                 "Mayonesa", "Salsa", "Chile", "Piña", "Mango", "Limón", "Plátano", "Manzana"};
const char* const kVariants[] = {"entera", "light", "clásico", "natural", "integral", "extra",
                                 "orgánico", "picante", "dulce", "de la casa", "premium", "económico"};
const char* const kBrands[] = {"Don Julián", "La Única", "Señorío", "El Ñandú", "Campiña", "Altiplano", "Bahía",
                               "Montaña"};
struct Size {
  const char* text;
  const char* unit;
};
const Size kSizes[] = {{"250 g", "PZA"}, {"500 g", "PZA"},   {"1 kg", "KG"},   {"1 L", "LT"},     {"600 ml", "PZA"},
                       {"2 L", "LT"},    {"12 pzas", "PAQ"}, {"90 g", "PZA"},  {"800 g", "LATA"}, {"355 ml", "PZA"}};
const char* const kLines[] = {"ABA", "LAC", "BEB", "LIM", "HIG", "FRU", "CAR", "PAN"};

template <class T, std::size_t N>
const T& pick(const T (&list)[N], Dice& d) {
  return list[d.below(N)];
}

double cents(double v) { return std::round(v * 100) / 100; }

}  // namespace

std::string bulkArticleCode(std::uint32_t i, std::uint64_t seed) {
  return permutedCode("750", i, seed, 387420489ull, 1000003ull);
}

std::string bulkSynonymCode(std::uint32_t i, std::uint64_t seed) {
  return permutedCode("779", i, seed, 123456791ull, 7919ull);
}

void writeBulkShop(const std::string& dir, std::uint32_t articles, std::uint64_t seed, kit::Date date) {
  if (articles > 100000000u) dbfw::fail("at most 100 million articles", std::to_string(articles), kit::EG_ARG);
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  const std::string base = (fs::path(dir) / "").string();
  if (date.empty()) date = kit::Date::today();

  // Descriptions and dates are few; convert them once.
  std::vector<std::string> products, variants, brands;
  for (const char* p : kProducts) products.push_back(cp1252(p));
  for (const char* v : kVariants) variants.push_back(cp1252(v));
  for (const char* b : kBrands) brands.push_back(cp1252(b));
  const kit::Date firstAlta = kit::Date::fromYmd(2015, 1, 1);

  writeTable(base + "Articulo", articuloDef(), date, [&](dbfw::TableWriter& w) {
    std::vector<kit::Value> row;
    for (std::uint32_t i = 0; i < articles; ++i) {
      Dice d(seed, i);
      const std::size_t productIndex = d.below(std::size(kProducts));
      const Size& size = pick(kSizes, d);
      std::string descrip = products[productIndex] + " " + variants[d.below(variants.size())] + " " +
                            brands[d.below(brands.size())] + " " + size.text;
      const double price = 5 + static_cast<double>(d.below(200000)) / 100;
      const bool taxed = d.below(10) < 6;
      const double stock = static_cast<double>(d.below(1000000)) / 1000 - 5;
      const kit::Date alta{firstAlta.julian + static_cast<std::int32_t>(d.below(3650))};
      const bool active = d.below(100) != 0;
      articuloValues({.codigo = bulkArticleCode(i, seed),
                      .descrip = std::move(descrip),
                      .unidad = size.unit,
                      .existencia = stock,
                      .precios = {cents(price), cents(price * 0.98), cents(price * 0.96), cents(price * 0.94),
                                  cents(price * 0.92), cents(price * 0.85)},
                      .impuesto = taxed ? 16.0 : 0.0,
                      .foto = {},
                      .linea = pick(kLines, d),
                      .costo = std::round(price * 0.7 * 10000) / 10000,
                      .alta = alta,
                      .activo = active,
                      .notas = i % 1000 == 0 ? cp1252("Nota del artículo ") + std::to_string(i) : std::string()},
                     row);
      w.append(row, i % 1000 == 999);
    }
  });
  writeTable(base + "ArtSinnm", artSinnmDef(), date, [&](dbfw::TableWriter& w) {
    for (std::uint32_t i = 3; i < articles; i += 10) w.append({bulkSynonymCode(i, seed), bulkArticleCode(i, seed)});
    w.append({"NOEXISTE", "NOEXISTE00001"});
  });

  writeParams(base + "Params", 1, date);

  // A sample of codes for lookups, spread over the whole table.
  std::ofstream list(fs::path(dir) / "codigos.txt", std::ios::binary | std::ios::trunc);
  const std::uint32_t step = articles > 1000 ? articles / 1000 : 1;
  for (std::uint32_t i = 0; i < articles; i += step)
    list << bulkArticleCode(i, seed) << '\t' << (i % 1000 == 999 ? "baja" : "articulo") << '\n';
  for (std::uint32_t i = 3, n = 0; i < articles && n < 200; i += 10 * step, ++n)
    list << bulkSynonymCode(i, seed) << '\t' << "sinonimo" << '\n';
  for (std::uint32_t i = 999; i < articles && i < 10000000; i += 1000 * step)
    list << bulkArticleCode(i, seed) << '\t' << "baja" << '\n';
  list << "NOEXISTE" << '\t' << "sinonimo-sin-articulo" << '\n';
  list << "0000000000000" << '\t' << "inexistente" << '\n';
  if (!list) dbfw::fail("cannot write the sample of codes", dir + "/codigos.txt", kit::EG_WRITE);
}

}  // namespace shopgen
