#include "qTools/Source/qRDD.h"

#include "platform/core/AppData.h"
#include "platform/core/Error.h"
#include "platform/core/LogDebug.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qToolInit.h"

namespace qtools {
namespace {

// A setting that may be missing reads as NIL.
kit::Value setting(std::string_view name) {
  const kit::XAppData& app = kit::AppData();
  return app.IsData(name) ? app.get(name) : kit::Value();
}

bool textIs(const kit::Value& v, std::string_view text) { return v.isText() && v.asText() == text; }

std::shared_ptr<kit::Object> defaultDataSource(std::shared_ptr<kit::Object> given) {
  if (given) return given;
  const kit::Value v = setting("oDataSource");
  return v.isObject() ? v.asObject() : nullptr;
}

// The connection text of any of our data sources; NIL for none.
kit::Value connectTextOf(const std::shared_ptr<kit::Object>& source) {
  if (const auto* cdx = dynamic_cast<const kit::TCdxDataSource*>(source.get()))
    return kit::Value(cdx->cConnect);
  if (const auto* sql = dynamic_cast<const kit::TSqlDataSource*>(source.get()))
    return kit::Value(sql->cConnect);
  return kit::Value();
}

std::string sqlConnectText() {
  KIT_ROUTINE("QSQLCONNECTTEXT");
  KIT_LINE;
  const kit::Value driver = kit::AppData().get("OSQLDRIVER");
  const auto* connector =
      driver.isObject() ? dynamic_cast<const QSqlConnector*>(driver.asObject().get()) : nullptr;
  if (!connector) kit::raise(kit::Error("Message not found", "OSQLDRIVER:CONNECT", kit::EG_NOMETHOD));
  return connector->Connect();
}

// A new SQL data source of the given kind on the driver's connection text,
// then opened the way its kind is (`open`). Runs in the caller's frame.
template <class Source, class Open>
std::shared_ptr<Source> sqlDataSource(kit::Object* owner, Open open) {
  auto source = std::make_shared<Source>(owner);
  KIT_LINE;
  source->cConnect = sqlConnectText();
  KIT_LINE;
  open(*source);
  return source;
}

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letters of Windows-1252 beyond ASCII (accented letters, Ñ ñ ...).
bool isCp1252Letter(unsigned char c) {
  return (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x8A || c == 0x8C || c == 0x8E ||
         c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

bool isNameChar(unsigned char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || isCp1252Letter(c);
}

// One part of a table name: a run of name characters, bare or inside one
// pair of quotes. Advances pos past it.
bool namePart(std::string_view s, std::size_t& pos) {
  char close = 0;
  if (pos < s.size()) {
    switch (s[pos]) {
      case '"': close = '"'; break;
      case '`': close = '`'; break;
      case '[': close = ']'; break;
      default: break;
    }
  }
  if (close) ++pos;
  const std::size_t start = pos;
  while (pos < s.size() && isNameChar(static_cast<unsigned char>(s[pos]))) ++pos;
  if (pos == start) return false;
  if (close) {
    if (pos >= s.size() || s[pos] != close) return false;
    ++pos;
  }
  return true;
}

}  // namespace

std::string QRDD() {
  KIT_ROUTINE("QRDD");
  const kit::Value current = setting("cDriver");
  if (!current.isEmpty()) return kit::TOSTRING(current);

  kit::XAppData& app = kit::AppData();
  if (!app.IsData("RDD")) {
    QSETAPPDATA("cDriver", kit::Value("DBFCDX"));
  } else {
    const kit::Value rdd = app.get("RDD");
    std::string driver;
    if (textIs(rdd, "ADS")) {
      const kit::Value ads = setting("ADS_RDD");
      if (textIs(ads, "_ADTCDX_"))
        driver = "ADTCDX";
      else if (textIs(ads, "_ADTADI_"))
        driver = "ADTADI";
      else
        driver = "ADSCDX";
    } else if (textIs(rdd, "DBFCDX")) {
      driver = "DBFCDX";
    } else if (textIs(rdd, "SQL")) {
      driver = "SQL";
    } else if (textIs(rdd, "MySQL")) {
      driver = "MySQL";
    } else if (rdd.isText() && kit::upper(rdd.asText()) == "FIREBIRD") {
      driver = "Firebird";
    }
    if (driver.empty()) {
      KIT_LINE;
      QSTOPMESSAGE(kNoFileServerType);
    } else {
      QSETAPPDATA("cDriver", kit::Value(driver));
    }
  }
  const kit::Value resolved = setting("cDriver");
  return resolved.isNil() ? std::string() : kit::TOSTRING(resolved);
}

std::shared_ptr<kit::Object> QDBUSE(kit::Object* owner, const std::string& cTable,
                                    std::optional<bool> lShared,
                                    std::shared_ptr<kit::Object> oDataSource,
                                    std::optional<bool> lOpen) {
  KIT_ROUTINE("QDBUSE");
  KIT_LINE;
  if (QRDD().find("SQL") != std::string::npos) {
    KIT_LINE;
    return QSQLUSE(owner, cTable, std::move(oDataSource), lOpen);
  }
  KIT_LINE;
  if (QRDD() == "Firebird") {
    KIT_LINE;
    return QSQLUSE(owner, cTable, std::move(oDataSource), lOpen);
  }
  KIT_LINE;
  return QNETUSE(owner, cTable, lShared, std::move(oDataSource), lOpen);
}

std::shared_ptr<kit::TDbfDataSet> QNETUSE(kit::Object* owner, const std::string& cTable,
                                          std::optional<bool> lShared,
                                          std::shared_ptr<kit::Object> oDataSource,
                                          std::optional<bool> lOpen) {
  KIT_ROUTINE("QNETUSE");
  const std::shared_ptr<kit::Object> source = defaultDataSource(std::move(oDataSource));
  std::shared_ptr<kit::TDbfDataSet> dataset;
  kit::guarded(
      [&] {
        if (!textIs(setting("RDD"), "DBFCDX")) return;
        KIT_LINE;
        dataset = QNETOPEN(owner, cTable, lShared.value_or(true), source, lOpen.value_or(false));
      },
      [&](kit::Error& e) { QNETFAILURE(source, cTable, e); });
  return dataset;
}

std::shared_ptr<kit::TDbfDataSet> QNETOPEN(kit::Object* owner, const std::string& cTable, bool lShared,
                                           const std::shared_ptr<kit::Object>& oDataSource, bool lOpen) {
  KIT_ROUTINE("QNETOPEN");
  auto dataset = std::make_shared<kit::TDbfDataSet>(owner);
  try {
    if (oDataSource) {
      auto cdx = std::dynamic_pointer_cast<kit::TCdxDataSource>(oDataSource);
      if (!cdx) kit::raise(kit::Error("Data source of another kind", "TDBFDATASET:ODATASOURCE", kit::EG_ARG));
      dataset->oDataSource = std::move(cdx);
    }
    dataset->cProcess = "GENERAL";
    dataset->lShared = lShared;
    dataset->cName = kit::rtrimmed(cTable);
    dataset->lDisplayErrors = false;
    dataset->lOpen = lOpen;
    KIT_LINE;
    dataset->Create(owner);
  } catch (...) {
    kit::guarded([&] { dataset->Destroy(); });
    throw;
  }
  return dataset;
}

void QNETFAILURE(const std::shared_ptr<kit::Object>& oDataSource, const std::string& cTable, const kit::Error& e) {
  kit::LOGDEBUG(kit::Array{kit::Value(kNoOpenDataFile), connectTextOf(oDataSource), kit::Value(cTable)});
  kit::LOGDEBUG(kit::Array{e.DESCRIPTION});
  kit::LOGDEBUG(kit::Array{kit::Value(e.GENCODE)});
  kit::LOGDEBUG(kit::Array{kit::Value(e.OSCODE)});
  kit::LOGDEBUG(kit::Array{kit::Value(e.SUBCODE)});
  kit::LOGDEBUG(kit::Array{e.OPERATION});
}

bool QSQLTABLENAMEOK(const std::string& cTable) {
  std::string_view name = cTable;
  // Blanks around the name do not change what the statement does.
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::size_t pos = 0;
  if (!namePart(name, pos)) return false;
  if (pos < name.size() && name[pos] == '.') {
    ++pos;
    if (!namePart(name, pos)) return false;
  }
  return pos == name.size();
}

std::shared_ptr<kit::TSqlQuery> QSQLUSE(kit::Object* owner, const std::string& cTable,
                                        std::shared_ptr<kit::Object> oDataSource,
                                        std::optional<bool> lOpen) {
  KIT_ROUTINE("QSQLUSE");
  if (!QSQLTABLENAMEOK(cTable)) {
    KIT_LINE;
    kit::Error e("Invalid table name", "QSQLUSE", kit::EG_ARG);
    e.ARGS = kit::Array{kit::Value(cTable)};
    kit::raise(std::move(e));
  }
  auto query = std::make_shared<kit::TSqlQuery>(owner);
  query->oDataSource = defaultDataSource(std::move(oDataSource));
  query->cSelect = "SELECT  *  FROM " + cTable + " LIMIT 0 ";
  KIT_LINE;
  query->Create(owner);
  KIT_LINE;
  query->SetOpen(lOpen.value_or(false));
  return query;
}

std::shared_ptr<kit::TCdxDataSource> CDX_DATASOURCE(kit::Object* owner,
                                                    std::optional<std::string> cFolder) {
  KIT_ROUTINE("CDX_DATASOURCE");
  std::string folder;
  if (cFolder) {
    folder = *cFolder;
  } else {
    // A missing data folder setting counts as an empty one.
    const kit::Value dir = setting("DIR_Datos");
    folder = dir.isText() ? dir.asText() : std::string();
  }
  auto source = std::make_shared<kit::TCdxDataSource>(owner);
  source->nTimeOut = 0;
  source->cConnect = folder;
  KIT_LINE;
  source->Create(owner);
  return source;
}

std::shared_ptr<kit::TOdbcDataSource> ODBC_DATASOURCE(kit::Object* owner) {
  KIT_ROUTINE("ODBC_DATASOURCE");
  return sqlDataSource<kit::TOdbcDataSource>(
      owner, [owner](kit::TOdbcDataSource& source) { source.Create(owner); });
}

std::shared_ptr<kit::TAdoDataSource> ADO_DATASOURCE(kit::Object* owner) {
  KIT_ROUTINE("ADO_DATASOURCE");
  return sqlDataSource<kit::TAdoDataSource>(
      owner, [](kit::TAdoDataSource& source) { source.SetConnected(true); });
}

std::string QDBFILEEXT() { return textIs(setting("ADS_RDD"), "_ADTADI_") ? ".adt" : ".dbf"; }

std::string QIDXEXT() { return textIs(setting("ADS_RDD"), "_ADTADI_") ? ".adi" : ".cdx"; }

}  // namespace qtools
