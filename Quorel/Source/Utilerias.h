// The article lookup of the price checker, without windows: the kiosk window
// and quorel-lookup both go through ArticleLookup, so what the tool prints is
// what the window shows. It reads no process-wide settings: the caller gives
// it the folders and the driver.
//
//   quorel::ArticleLookup lookup({dataFolder, imagesFolder, "DBFCDX"}, window);
//   lookup.Open();                           // data source + the three tables
//   auto r = lookup.CodigoBuscar(code);
//   switch (r.outcome) {
//     case LookupOutcome::Found: fill the labels from r.display, start the timer
//     case LookupOutcome::NotFound: QMSGSTOP(kMsgCodigoNoExiste)
//     case LookupOutcome::TablesUnavailable: QMSGSTOP(kMsgCatalogoNoDisponible); r.error says why
//     case LookupOutcome::Blank: nothing
//   }
//
// Texts are bytes in the tables' code page (Windows-1252 in practice), except
// the photo path, which joins the settings' images folder and is Windows-1252.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/table/DataSet.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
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

// How old the last look at whether the tables' paths still name the files
// the lookup reads may be. A table replaced on disk shows at the first
// lookup made this long or longer after the replacement; looking at every
// lookup would cost six file-system calls each.
inline constexpr std::chrono::milliseconds kReplacedCheck{1000};

enum class LookupOutcome {
  Blank,              // an empty or blank code: nothing to show, no message
  Found,              // the article (by its code or a synonym) is in display
  NotFound,           // neither an article nor a synonym of one
  TablesUnavailable,  // a product table could not be opened or read
};

// What the window shows for an article.
struct ProductDisplay {
  std::uint32_t nRecNo = 0;       // the article's record number
  std::string cDescripcion;       // DESCRIP (trailing blanks do not show)
  std::string cUniMed;            // UNIMEDIDA (trailing blanks do not show)
  std::string cExistencias;       // EXISTENCIA, picture "999,999,999.999"
  std::string cPrecio;            // price with tax, picture "#999,999,999.99"
  std::string cFoto;              // the photo file the image box loads (Windows-1252)
  std::string cCodePage = "CP1252";  // iconv name of the other texts' code page
  std::string cMedida;            // a scale label's weight or amount; "" for other codes
};

struct LookupResult {
  LookupOutcome outcome = LookupOutcome::Blank;
  ProductDisplay display;  // filled when Found
  kit::Error error;        // what failed when TablesUnavailable
};

// Where the lookup reads: what the kiosk's settings give it.
struct LookupSettings {
  std::string cDatos;               // the data folder (DIR_Datos)
  std::string cImagenes;            // the images folder (DIR_Imagenes), FOTO is joined to it
  std::string cDriver = "DBFCDX";   // the table driver; only "DBFCDX" reads tables
  std::string cConexion{};          // ODBC connection text (SQL_Conexion); set: the database, not cDatos
};

// What the lookup does with a code the catalogue does not hold.
struct SecondChance {
  bool lOtherSpellings = true;          // tries its other GS1 spellings
  std::optional<ScaleLayout> oBascula;  // the shop's scale labels; none: labels are read as codes
};

// The search key: the code cut or filled with blanks to exactly 15 positions.
std::string SearchKey(std::string_view code);

// The fields of an article the display reads (texts in the table's code
// page), the price being the one the shop's price level names.
struct ArticleFields {
  kit::Value descrip, unimedida, existencia, precio, impuesto, foto;
};

// The price field of Params' price level (PRECIO1 to PRECIO5, PRECIOMIN for
// 6). Raises kit::Error when the level is not 1 to 6.
const char* PriceField(const kit::Value& level);

// What the window shows of an article. nRecNo is left 0.
ProductDisplay DisplayOf(const ArticleFields& f, const std::string& cImagenes, const std::string& codePage);

class SqlArticleRoute;

class ArticleLookup : public kit::Object {
 public:
  // owner: the component the data source and datasets belong to (the
  // window); the lookup itself when none.
  explicit ArticleLookup(LookupSettings settings, kit::Object* owner = nullptr);
  ~ArticleLookup() override;
  ArticleLookup(const ArticleLookup&) = delete;
  ArticleLookup& operator=(const ArticleLookup&) = delete;
  std::string className() const override { return "ARTICLELOOKUP"; }

  const LookupSettings& Settings() const { return settings_; }
  void SetSecondChance(SecondChance s) { secondChance_ = std::move(s); }

  // Makes the data source over the data folder and opens "Articulo",
  // "Params" and "ArtSinnm" on it, shared. A table that fails goes to the
  // debug output and is tried again at the next lookup. Returns whether all
  // three are open.
  bool Open();
  bool TablesOpen() const;

  // ARTI_SEEK: finds the article by its code, else by a synonym, and leaves
  // oDBFArticulos on it. Tables that are not open, or that were replaced on
  // disk (checked at most once every kReplacedCheck), are opened again
  // first. Raises kit::Error when the tables cannot be opened or read (they
  // are then dropped, to be opened afresh at the next lookup).
  bool CodigoSeek(std::string_view cCodigoSin, bool lSoftSeek = false);

  // A code the catalogue does not hold: a scale label by the layout (its
  // article by the embedded code; a label whose check digits fail finds
  // nothing), else the code's other GS1 spellings.
  bool SeekSecondChance(std::string_view cCodigo);

  // The other spellings of a GS1 code (BarCode's OtherSpellings), tried
  // when the code itself names neither an article nor a synonym: true when
  // they name exactly one article, which is then the found one.
  // Spellings that name two different articles name none: a scanned code
  // never shows an article it might not be.
  bool SeekOtherSpellings(std::string_view cCodigo);

  // The display of the article oDBFArticulos stands on. Raises kit::Error
  // when a field cannot be read or Params holds no usable price level.
  ProductDisplay DatosProducto() const;

  // The display of the article oDBFArticulos stands on, or TablesUnavailable
  // with the failure (the tables are then dropped, as after a failed seek).
  LookupResult Display();

  // The kiosk's lookup of a captured code.
  LookupResult CodigoBuscar(std::string_view cCodigo);

  // Code page of Articulo (CP1252 while it is not open).
  std::string CodePage() const;

  std::shared_ptr<kit::TCdxDataSource> oCdxDataSource1;
  std::shared_ptr<kit::TDbfDataSet> oDBFArticulos;
  std::shared_ptr<kit::TDbfDataSet> oDBFParams;
  std::shared_ptr<kit::TDbfDataSet> oDBFSinonimos;
  // What the scale label of the last lookup carried; none for other codes.
  std::optional<ScaleReading> oLectura;

 private:
  kit::Object* owner() { return owner_ ? owner_ : this; }
  void ensureTables();
  ProductDisplay dbfDisplay() const;
  void dropReplaced();
  void dropTables();
  // An article a code names, as an article code or a synonym, on either
  // route: what tells two apart, and where it is. Not yet the found one.
  struct Candidate {
    std::string identity;
    std::uint32_t recno = 0;       // the DBF route's record
    std::vector<kit::Value> row;   // the SQL route's row
  };
  std::optional<Candidate> seekArticle(std::string_view code);
  void selectArticle(Candidate c);
  std::uint32_t articleRecord() const;
  void restoreArticle(std::uint32_t recno);
  LookupResult unavailable(const kit::Error& e);

  LookupSettings settings_;
  SecondChance secondChance_;
  kit::Object* owner_;
  std::unique_ptr<SqlArticleRoute> sql_;  // set when the settings name a database
  std::chrono::steady_clock::time_point lastReplacedCheck_{};
};

}  // namespace quorel
