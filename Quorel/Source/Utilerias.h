// The article lookup of the price checker, without windows: the kiosk window
// and quorel-lookup both go through ArticleLookup, so what the tool prints is
// what the window shows. It reads no process-wide settings: the caller gives
// it the folders and the driver, or the database.
//
//   quorel::ArticleLookup lookup({dataFolder, imagesFolder, "DBFCDX"}, window);
//   lookup.Open();                           // the source: three tables, or a connection
//   auto r = lookup.CodigoBuscar(code);
//   switch (r.outcome) {
//     case LookupOutcome::Found: show r.display (ShownNumbers for its numbers), start the timer
//     case LookupOutcome::NotFound: QMSGSTOP(kMsgCodigoNoExiste)
//     case LookupOutcome::TablesUnavailable: QMSGSTOP(kMsgCatalogoNoDisponible); r.error says why
//     case LookupOutcome::Blank: nothing
//   }
//
// The lookup asks one ArticleSource (ArticleSource.h), chosen once from the
// settings; it never asks which.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "Quorel/Source/ArticleDisplay.h"
#include "Quorel/Source/ScaleLabel.h"

namespace quorel {

class ArticleSource;
class DbfArticleSource;

enum class LookupOutcome {
  Blank,              // an empty or blank code: nothing to show, no message
  Found,              // the article (by its code or a synonym) is in display
  NotFound,           // neither an article nor a synonym of one
  TablesUnavailable,  // a product table could not be opened or read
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

  // Opens the source: "Articulo", "Params" and "ArtSinnm" on a data source
  // over the data folder, shared, or the connection to the database. What
  // fails goes to the debug output and is tried again at the next lookup.
  // Returns whether the source can answer.
  bool Open();
  bool TablesOpen() const;

  // ARTI_SEEK: finds the article by its code, else by a synonym, else (not
  // soft) by the second chance, and makes it the found one. Tables not open,
  // or replaced on disk, are opened again first. Raises kit::Error when the
  // source cannot be read (it is then let go, to be opened afresh at the
  // next lookup).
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

  // The display of the found article, with the price level read now.
  // Raises kit::Error when a field cannot be read or Params holds no usable
  // price level.
  ProductDisplay DatosProducto();

  // The display of the found article, or TablesUnavailable with the failure.
  LookupResult Display();

  // The kiosk's lookup of a captured code.
  LookupResult CodigoBuscar(std::string_view cCodigo);

  // The code page the codes are sought in (Articulo's; Windows-1252 while
  // it is not open, and on the SQL route).
  std::string CodePage() const;

  // The DBF route's data source and tables; null on the SQL route.
  DbfArticleSource* Tables() const { return tables_; }

 private:
  LookupResult unavailable(const kit::Error& e);

  LookupSettings settings_;
  SecondChance secondChance_;
  std::unique_ptr<ArticleSource> source_;
  DbfArticleSource* tables_ = nullptr;  // source_, when it is the DBF tables
  // What the scale label of the last lookup carried; none for other codes.
  std::optional<ScaleReading> lectura_;
};

}  // namespace quorel
