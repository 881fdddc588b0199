#include "Quorel/Source/DbfArticleSource.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/LogDebug.h"
#include "qTools/Source/qRDD.h"

namespace quorel {
namespace {

bool isOpen(const std::shared_ptr<kit::TDbfDataSet>& table) { return table && table->lOpen; }

[[noreturn]] void notOpen(const char* operation) {
  kit::raise(kit::Error("Table is not open", operation, kit::EG_NOTABLE));
}

// A character field as program text; `from`: the table's code page when it
// is not Windows-1252, null when it is (the usual case, nothing to do).
std::string text(const kit::Value& v, const char* from) {
  std::string s = v.isText() ? v.asText() : kit::TOSTRING(v);
  if (from) s = kit::recode(s, from, "CP1252");
  return s;
}

}  // namespace

DbfArticleSource::DbfArticleSource(std::string folder, std::string driver, kit::Object* owner)
    : folder_(std::move(folder)), driver_(std::move(driver)), owner_(owner) {}

DbfArticleSource::~DbfArticleSource() { dropTables(); }

bool DbfArticleSource::IsOpen() const {
  return isOpen(oDBFArticulos) && isOpen(oDBFParams) && isOpen(oDBFSinonimos);
}

std::string DbfArticleSource::CodePage() const {
  return isOpen(oDBFArticulos) ? std::string(oDBFArticulos->CodePage()) : std::string("CP1252");
}

bool DbfArticleSource::Open() {
  dropTables();
  oCdxDataSource1.reset();
  kit::guarded([&] { ensureTables(); });
  return IsOpen();
}

// Opens whatever of the data source and the three tables is not open. A
// table that could not be opened at start-up, or was dropped after a read
// failure, gets another chance here at every lookup. Each failure goes to
// the debug output as QNETUSE reports it; the first is raised once all
// three were tried.
void DbfArticleSource::ensureTables() {
  if (IsOpen()) return;
  KIT_ROUTINE("ARTICLELOOKUP:OPENTABLES");
  if (!oCdxDataSource1) {
    KIT_LINE;
    oCdxDataSource1 = qtools::CDX_DATASOURCE(owner_, folder_);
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
          if (driver_ != "DBFCDX")
            kit::raise(kit::Error("Table could not be opened", "ARTICLELOOKUP:" + driver_, kit::EG_OPEN));
          KIT_LINE;
          table = qtools::QNETOPEN(owner_, name, true, oCdxDataSource1, true);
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
void DbfArticleSource::dropReplaced() {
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

// After a failure to read (damaged index, file gone) the tables are
// suspect: closed here, opened afresh at the next seek.
void DbfArticleSource::dropTables() {
  for (auto* table : {&oDBFArticulos, &oDBFParams, &oDBFSinonimos}) {
    if (*table) kit::guarded([&] { (*table)->Destroy(); });
    table->reset();
  }
}

template <class Work>
auto DbfArticleSource::orDrop(Work work) -> decltype(work()) {
  try {
    return work();
  } catch (...) {
    dropTables();
    throw;
  }
}

bool DbfArticleSource::Seek(std::string_view key, bool soft) {
  dropReplaced();
  ensureTables();
  return orDrop([&] {
    const kit::Value k(key);
    KIT_LINE;
    oDBFArticulos->OrdSetFocus("Codigo");
    KIT_LINE;
    if (oDBFArticulos->Seek(k, soft)) return true;
    KIT_LINE;
    oDBFSinonimos->OrdSetFocus("Sinonimo");
    return synonymArticle(k);
  });
}

// The tags are the ones Seek set.
std::optional<std::string> DbfArticleSource::Find(std::string_view key) {
  if (!IsOpen()) notOpen("ARTI_SEEK");
  return orDrop([&]() -> std::optional<std::string> {
    const std::uint32_t found = oDBFArticulos->RecNo();
    const kit::Value k(key);
    KIT_LINE;
    if (!oDBFArticulos->Seek(k) && !synonymArticle(k)) return std::nullopt;
    std::string identity = std::to_string(oDBFArticulos->RecNo());
    oDBFArticulos->GoTo(found);
    return identity;
  });
}

// The article of the synonym `key`; a miss leaves Articulo where it stood.
bool DbfArticleSource::synonymArticle(const kit::Value& key) {
  KIT_LINE;
  if (!oDBFSinonimos->Seek(key)) return false;
  const kit::Value codigo = oDBFSinonimos->Get("CODIGO");
  KIT_LINE;
  return oDBFArticulos->Seek(codigo);
}

double DbfArticleSource::PriceLevel() {
  if (!isOpen(oDBFParams)) notOpen("DATOSPRODUCTO");
  return orDrop([&] {
    KIT_LINE;
    // The record as it is now: the shop may change its price level while
    // the kiosk runs, and the dataset only reads a record when it moves.
    oDBFParams->Skip(0);
    return oDBFParams->Get("PRECIOVTA", 1).asNumber();
  });
}

Article DbfArticleSource::Read(const char* priceField) {
  if (!isOpen(oDBFArticulos)) notOpen("DATOSPRODUCTO");
  return orDrop([&] {
    const kit::TDbfDataSet& art = *oDBFArticulos;
    const char* codePage = art.CodePage();
    const char* from = std::strcmp(codePage, "CP1252") == 0 ? nullptr : codePage;
    Article a;
    a.nRecNo = art.RecNo();
    KIT_LINE;
    a.cDescripcion = text(art.Get("DESCRIP", 1), from);
    a.cUniMed = text(art.Get("UNIMEDIDA", 1), from);
    KIT_LINE;
    a.nExistencia = art.Get("EXISTENCIA", 1).asNumber();
    a.nPrecio = art.Get(priceField, 1).asNumber();
    a.nImpuesto = art.Get("IMPUESTO", 1).asNumber();
    KIT_LINE;
    a.cFoto = text(art.Get("FOTO", 1), from);
    return a;
  });
}

}  // namespace quorel
