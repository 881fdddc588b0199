#include "Utilerias.h"

#include <cmath>

#include "AppData.h"
#include "CodePage.h"
#include "LogDebug.h"
#include "Picture.h"
#include "Quorel.h"
#include "qRDD.h"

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

ArticleLookup::ArticleLookup(kit::Object* owner) : owner_(owner) {}

ArticleLookup::~ArticleLookup() { dropTables(); }

bool ArticleLookup::TablesOpen() const {
  return isOpen(oDBFArticulos) && isOpen(oDBFParams) && isOpen(oDBFSinonimos);
}

std::string ArticleLookup::CodePage() const {
  return isOpen(oDBFArticulos) ? std::string(oDBFArticulos->CodePage()) : std::string("CP1252");
}

bool ArticleLookup::Open(std::optional<std::string> cFolder) {
  folder_ = std::move(cFolder);
  dropTables();
  oCdxDataSource1.reset();
  return ensureTables();
}

// Opens whatever of the data source and the three tables is not open. A
// table that could not be opened at start-up, or was dropped after a read
// failure, gets another chance here at every lookup.
bool ArticleLookup::ensureTables() {
  if (TablesOpen()) return true;
  kit::Error failure;
  bool failed = false;
  const bool ran = kit::guarded(
      [&] {
        KIT_ROUTINE("ARTICLELOOKUP:OPENTABLES");
        if (!oCdxDataSource1) {
          KIT_LINE;
          oCdxDataSource1 = qtools::CDX_DATASOURCE(owner(), folder_);
        }
        const auto open = [&](std::shared_ptr<kit::TDbfDataSet>& table, const char* name) {
          if (isOpen(table)) return;
          if (table) {
            table->Destroy();
            table.reset();
          }
          oCdxDataSource1->ClearError();
          table = std::dynamic_pointer_cast<kit::TDbfDataSet>(
              qtools::QDBUSE(owner(), name, std::nullopt, oCdxDataSource1, true));
          if (!isOpen(table) && !failed) {
            // QNETUSE logged the failure; the data source kept it.
            failed = true;
            failure = oCdxDataSource1->nError() != 0
                          ? oCdxDataSource1->oError()
                          : kit::Error("Table could not be opened", name, kit::EG_OPEN);
          }
        };
        open(oDBFArticulos, "Articulo");
        open(oDBFParams, "Params");
        open(oDBFSinonimos, "ArtSinnm");
      },
      [&](kit::Error& e) {
        oCdxDataSource1.reset();
        failure = e;
        failed = true;
      });
  if (ran && TablesOpen()) return true;
  lastError_ = failed ? failure : kit::Error("Table could not be opened", "", kit::EG_OPEN);
  return false;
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

// A read failure (damaged index, file gone) makes the tables suspect: they
// are closed and opened afresh at the next lookup.
void ArticleLookup::unavailable(const kit::Error& e) {
  lastError_ = e;
  kit::LOGDEBUG(kit::Array{kit::Value("ArticleLookup:"), e.DESCRIPTION, e.OPERATION});
  dropTables();
}

LookupOutcome ArticleLookup::CodigoSeek(std::string_view cCodigoSin, bool lSoftSeek) {
  dropReplaced();
  if (!ensureTables()) return LookupOutcome::TablesUnavailable;
  LookupOutcome outcome = LookupOutcome::NotFound;
  const bool ran = kit::guarded(
      [&] {
        KIT_ROUTINE("ARTI_SEEK");
        const kit::Value key(lSoftSeek ? kit::trimmed(cCodigoSin) : SearchKey(cCodigoSin));
        KIT_LINE;
        oDBFArticulos->OrdSetFocus("Codigo");
        KIT_LINE;
        if (oDBFArticulos->Seek(key, lSoftSeek)) {
          outcome = LookupOutcome::Found;
          return;
        }
        KIT_LINE;
        oDBFSinonimos->OrdSetFocus("Sinonimo");
        KIT_LINE;
        if (oDBFSinonimos->Seek(key)) {
          const kit::Value codigo = oDBFSinonimos->Get("CODIGO");
          KIT_LINE;
          if (oDBFArticulos->Seek(codigo)) outcome = LookupOutcome::Found;
        }
      },
      [&](kit::Error& e) { unavailable(e); });
  return ran ? outcome : LookupOutcome::TablesUnavailable;
}

ProductDisplay ArticleLookup::DatosProducto() const {
  KIT_ROUTINE("DATOSPRODUCTO");
  if (!isOpen(oDBFArticulos) || !isOpen(oDBFParams))
    kit::raise(kit::Error("Table is not open", "DATOSPRODUCTO", kit::EG_NOTABLE));
  const kit::TDbfDataSet& art = *oDBFArticulos;

  ProductDisplay d;
  d.cCodePage = art.CodePage();
  d.nRecNo = art.RecNo();
  KIT_LINE;
  d.cDescripcion = kit::rtrimmed(kit::TOSTRING(art.Get("DESCRIP", 1)));
  d.cUniMed = kit::rtrimmed(kit::TOSTRING(art.Get("UNIMEDIDA", 1)));
  d.cExistencias = kit::formatPicture(art.Get("EXISTENCIA", 1).asNumber(), kPictureExistencia);

  KIT_LINE;
  // The record as it is now: the shop may change its price level while the
  // kiosk runs, and the dataset only reads a record when it moves.
  oDBFParams->Skip(0);
  const double level = oDBFParams->Get("PRECIOVTA", 1).asNumber();
  if (!(level >= 1 && level <= 6) || level != std::floor(level)) {
    kit::Error e("Price level out of range", "PARAMS:PRECIOVTA", kit::EG_BOUND);
    e.ARGS = kit::Array{kit::Value(level)};
    kit::raise(std::move(e));
  }
  KIT_LINE;
  const double p = art.Get(kPriceFields[static_cast<int>(level) - 1], 1).asNumber();
  const double impuesto = art.Get("IMPUESTO", 1).asNumber();
  d.cPrecio = kit::formatPicture(p + p * (impuesto / 100), kPicturePrecio);

  KIT_LINE;
  const kit::Value foto = art.Get("FOTO", 1);
  // The folder is the settings file's, already Windows-1252; only the file
  // name comes from the table.
  d.cFoto = kit::trimmed(FolderSetting("DIR_Imagenes") +
                         (foto.isEmpty() ? std::string(kNoImagen) : kit::recode(kit::TOSTRING(foto), d.cCodePage, "CP1252")));
  return d;
}

LookupResult ArticleLookup::CodigoBuscar(std::string_view cCodigo) {
  LookupResult result;
  if (kit::Value(cCodigo).isEmpty()) return result;  // Blank
  result.outcome = CodigoSeek(cCodigo);
  if (result.outcome == LookupOutcome::Found) {
    kit::guarded([&] { result.display = DatosProducto(); },
                 [&](kit::Error& e) {
                   unavailable(e);
                   result.outcome = LookupOutcome::TablesUnavailable;
                 });
  }
  if (result.outcome == LookupOutcome::TablesUnavailable) result.error = lastError_;
  return result;
}

}  // namespace quorel
