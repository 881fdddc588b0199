#include "Quorel/Source/Utilerias.h"

#include <cmath>

#include "platform/core/CodePage.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Picture.h"
#include "qTools/Source/qRDD.h"
#include "Quorel/Source/SqlLookup.h"

namespace quorel {
namespace {

constexpr const char* kPictureExistencia = "999,999,999.999";
constexpr const char* kPicturePrecio = "#999,999,999.99";
constexpr const char* kNoImagen = "NoImagen.jpg";

// The six before-tax prices, by the shop's price level 1 to 6.
constexpr const char* kPriceFields[] = {"PRECIO1", "PRECIO2", "PRECIO3",
                                        "PRECIO4", "PRECIO5", "PRECIOMIN"};

bool isOpen(const std::shared_ptr<kit::TDbfDataSet>& table) { return table && table->lOpen; }

}  // namespace

std::string SearchKey(std::string_view code) {
  std::string key(code.substr(0, std::min(code.size(), kCodeWidth)));
  key.resize(kCodeWidth, ' ');
  return key;
}

ArticleLookup::ArticleLookup(LookupSettings settings, kit::Object* owner)
    : settings_(std::move(settings)), owner_(owner) {
  if (!settings_.cConexion.empty())
    sql_ = std::make_unique<SqlArticleRoute>(settings_.cConexion, settings_.cImagenes);
}

ArticleLookup::~ArticleLookup() { dropTables(); }

bool ArticleLookup::TablesOpen() const {
  if (sql_) return sql_->Connected();
  return isOpen(oDBFArticulos) && isOpen(oDBFParams) && isOpen(oDBFSinonimos);
}

std::string ArticleLookup::CodePage() const {
  return isOpen(oDBFArticulos) ? std::string(oDBFArticulos->CodePage()) : std::string("CP1252");
}

bool ArticleLookup::Open() {
  if (sql_) return sql_->Open();
  dropTables();
  oCdxDataSource1.reset();
  kit::guarded([&] { ensureTables(); });
  return TablesOpen();
}

// Opens whatever of the data source and the three tables is not open. A
// table that could not be opened at start-up, or was dropped after a read
// failure, gets another chance here at every lookup. Each failure goes to
// the debug output as QNETUSE reports it; the first is raised once all
// three were tried.
void ArticleLookup::ensureTables() {
  if (TablesOpen()) return;
  KIT_ROUTINE("ARTICLELOOKUP:OPENTABLES");
  if (!oCdxDataSource1) {
    KIT_LINE;
    oCdxDataSource1 = qtools::CDX_DATASOURCE(owner(), settings_.cDatos);
  }
  std::optional<kit::Error> failure;
  const auto open = [&](std::shared_ptr<kit::TDbfDataSet>& table, const char* name) {
    if (isOpen(table)) return;
    if (table) {
      kit::guarded([&] { table->Destroy(); });
      table.reset();
    }
    kit::guarded(
        [&] {
          if (settings_.cDriver != "DBFCDX")
            kit::raise(kit::Error("Table could not be opened", "ARTICLELOOKUP:" + settings_.cDriver, kit::EG_OPEN));
          KIT_LINE;
          table = qtools::QNETOPEN(owner(), name, true, oCdxDataSource1, true);
        },
        [&](kit::Error& e) {
          qtools::QNETFAILURE(oCdxDataSource1, name, e);
          if (!failure) failure = e;
        });
  };
  open(oDBFArticulos, "Articulo");
  open(oDBFParams, "Params");
  open(oDBFSinonimos, "ArtSinnm");
  if (failure) kit::raise(std::move(*failure));
}

// A table whose files were replaced on disk (a copy renamed over it, a data
// folder restored from a backup) is closed here and opened from its path by
// ensureTables; one whose path went away then counts as unavailable until
// it is back.
void ArticleLookup::dropReplaced() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastReplacedCheck_ < kReplacedCheck) return;
  lastReplacedCheck_ = now;
  for (auto* table : {&oDBFArticulos, &oDBFParams, &oDBFSinonimos}) {
    if (!*table || !(*table)->Replaced()) continue;
    kit::LOGDEBUG(kit::Array{kit::Value("ArticleLookup: replaced on disk, opened again:"),
                             kit::Value((*table)->FullPath())});
    kit::guarded([&] { (*table)->Destroy(); });
    table->reset();
  }
}

void ArticleLookup::dropTables() {
  for (auto* table : {&oDBFArticulos, &oDBFParams, &oDBFSinonimos}) {
    if (*table) kit::guarded([&] { (*table)->Destroy(); });
    table->reset();
  }
}

// A failure to open or read (damaged index, file gone) makes the tables
// suspect: they are closed and opened afresh at the next lookup.
LookupResult ArticleLookup::unavailable(const kit::Error& e) {
  kit::LOGDEBUG(kit::Array{kit::Value("ArticleLookup:"), e.DESCRIPTION, e.OPERATION});
  dropTables();
  LookupResult r;
  r.outcome = LookupOutcome::TablesUnavailable;
  r.error = e;
  return r;
}

bool ArticleLookup::CodigoSeek(std::string_view cCodigoSin, bool lSoftSeek) {
  oLectura.reset();
  if (sql_) return sql_->CodigoSeek(cCodigoSin, lSoftSeek) || (!lSoftSeek && SeekSecondChance(cCodigoSin));
  KIT_ROUTINE("ARTI_SEEK");
  dropReplaced();
  ensureTables();
  try {
    const kit::Value key(lSoftSeek ? kit::trimmed(cCodigoSin) : SearchKey(cCodigoSin));
    KIT_LINE;
    oDBFArticulos->OrdSetFocus("Codigo");
    KIT_LINE;
    if (oDBFArticulos->Seek(key, lSoftSeek)) return true;
    KIT_LINE;
    oDBFSinonimos->OrdSetFocus("Sinonimo");
    KIT_LINE;
    if (!oDBFSinonimos->Seek(key)) return !lSoftSeek && SeekSecondChance(cCodigoSin);
    const kit::Value codigo = oDBFSinonimos->Get("CODIGO");
    KIT_LINE;
    return oDBFArticulos->Seek(codigo);
  } catch (...) {
    dropTables();
    throw;
  }
}

const char* PriceField(const kit::Value& levelValue) {
  const double level = levelValue.asNumber();
  if (!(level >= 1 && level <= 6) || level != std::floor(level)) {
    kit::Error e("Price level out of range", "PARAMS:PRECIOVTA", kit::EG_BOUND);
    e.ARGS = kit::Array{kit::Value(level)};
    kit::raise(std::move(e));
  }
  return kPriceFields[static_cast<int>(level) - 1];
}

ProductDisplay DisplayOf(const ArticleFields& f, const std::string& cImagenes, const std::string& codePage) {
  ProductDisplay d;
  d.cCodePage = codePage;
  KIT_LINE;
  d.cDescripcion = kit::rtrimmed(kit::TOSTRING(f.descrip));
  d.cUniMed = kit::rtrimmed(kit::TOSTRING(f.unimedida));
  d.cExistencias = kit::formatPicture(f.existencia.asNumber(), kPictureExistencia);
  KIT_LINE;
  const double p = f.precio.asNumber();
  d.cPrecio = kit::formatPicture(p + p * (f.impuesto.asNumber() / 100), kPicturePrecio);
  KIT_LINE;
  // The folder is the settings file's, already Windows-1252; only the file
  // name comes from the table.
  d.cFoto = kit::trimmed(cImagenes + (f.foto.isEmpty() ? std::string(kNoImagen)
                                                       : kit::recode(kit::TOSTRING(f.foto), d.cCodePage, "CP1252")));
  return d;
}

ProductDisplay ArticleLookup::DatosProducto() const {
  ProductDisplay d = sql_ ? sql_->DatosProducto() : dbfDisplay();
  if (oLectura) d.cMedida = ScaleText(*oLectura, d.cUniMed);
  return d;
}

ProductDisplay ArticleLookup::dbfDisplay() const {
  KIT_ROUTINE("DATOSPRODUCTO");
  if (!isOpen(oDBFArticulos) || !isOpen(oDBFParams))
    kit::raise(kit::Error("Table is not open", "DATOSPRODUCTO", kit::EG_NOTABLE));
  const kit::TDbfDataSet& art = *oDBFArticulos;
  KIT_LINE;
  // The record as it is now: the shop may change its price level while the
  // kiosk runs, and the dataset only reads a record when it moves.
  oDBFParams->Skip(0);
  const char* price = PriceField(oDBFParams->Get("PRECIOVTA", 1));
  KIT_LINE;
  ProductDisplay d = DisplayOf({art.Get("DESCRIP", 1), art.Get("UNIMEDIDA", 1), art.Get("EXISTENCIA", 1),
                                art.Get(price, 1), art.Get("IMPUESTO", 1), art.Get("FOTO", 1)},
                               settings_.cImagenes, art.CodePage());
  d.nRecNo = art.RecNo();
  return d;
}

LookupResult ArticleLookup::Display() {
  LookupResult result;
  if (!kit::guarded([&] { result.display = DatosProducto(); }, [&](kit::Error& e) { result = unavailable(e); }))
    return result;
  result.outcome = LookupOutcome::Found;
  return result;
}

LookupResult ArticleLookup::CodigoBuscar(std::string_view cCodigo) {
  LookupResult result;
  if (kit::Value(cCodigo).isEmpty()) return result;  // Blank
  if (!kit::guarded([&] { result.outcome = CodigoSeek(cCodigo) ? LookupOutcome::Found : LookupOutcome::NotFound; },
                    [&](kit::Error& e) { result = unavailable(e); }))
    return result;
  return result.outcome == LookupOutcome::Found ? Display() : result;
}

}  // namespace quorel
