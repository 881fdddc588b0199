#include "Quorel/Source/Utilerias.h"

#include "platform/core/LogDebug.h"
#include "Quorel/Source/DbfArticleSource.h"
#include "Quorel/Source/SqlArticleSource.h"

namespace quorel {
namespace {

// Trailing blanks do not show.
void trimRight(std::string& s) { s.erase(s.find_last_not_of(' ') + 1); }

}  // namespace

// The one place that knows both routes: a connection text names the
// database, else the data folder's tables.
ArticleLookup::ArticleLookup(LookupSettings settings, kit::Object* owner) : settings_(std::move(settings)) {
  if (settings_.cConexion.empty()) {
    auto tables = std::make_unique<DbfArticleSource>(settings_.cDatos, settings_.cDriver, owner ? owner : this);
    tables_ = tables.get();
    source_ = std::move(tables);
  } else {
    source_ = std::make_unique<SqlArticleSource>(settings_.cConexion);
  }
}

ArticleLookup::~ArticleLookup() = default;

bool ArticleLookup::Open() { return source_->Open(); }

bool ArticleLookup::TablesOpen() const { return source_->IsOpen(); }

std::string ArticleLookup::CodePage() const { return source_->CodePage(); }

// The failure goes to the debug output; the source has let go of what it
// could not read.
LookupResult ArticleLookup::unavailable(const kit::Error& e) {
  kit::LOGDEBUG(kit::Array{kit::Value("ArticleLookup:"), e.DESCRIPTION, e.OPERATION});
  LookupResult r;
  r.outcome = LookupOutcome::TablesUnavailable;
  r.error = e;
  return r;
}

bool ArticleLookup::CodigoSeek(std::string_view cCodigoSin, bool lSoftSeek) {
  KIT_ROUTINE("ARTI_SEEK");
  lectura_.reset();
  if (lSoftSeek) return source_->Seek(kit::trimmed(cCodigoSin), true);
  return source_->Seek(SearchKey(cCodigoSin), false) || SeekSecondChance(cCodigoSin);
}

ProductDisplay ArticleLookup::DatosProducto() {
  KIT_ROUTINE("DATOSPRODUCTO");
  const char* priceField = PriceField(source_->PriceLevel());
  Article a = source_->Read(priceField);
  ProductDisplay d;
  d.nRecNo = a.nRecNo;
  d.cDescripcion = std::move(a.cDescripcion);
  trimRight(d.cDescripcion);
  d.cUniMed = std::move(a.cUniMed);
  trimRight(d.cUniMed);
  d.nExistencia = a.nExistencia;
  d.nPrecio = PriceWithTax(a.nPrecio, a.nImpuesto);
  d.cFoto = PhotoPath(settings_.cImagenes, a.cFoto);
  d.oLectura = lectura_;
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
