// Data sources and the opening of tables by name. Which kind of dataset a
// table name becomes (a dBase table or an SQL query) follows from the
// settings object: AppData:cDriver once resolved, else AppData:RDD.
//
// Absent arguments are std::nullopt / nullptr and take the documented
// defaults. Datasets and data sources belong to the owner passed in; the
// returned handle keeps them alive.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/table/DataSet.h"
#include "platform/sql/SqlDataSet.h"
#include "platform/core/Value.h"

namespace qtools {

// The resolved driver name: "DBFCDX", "ADSCDX", "ADTCDX", "ADTADI", "SQL",
// "MySQL", "Firebird", or "" (after the stop message) when AppData:RDD names
// no known family. Stores its answer in AppData:cDriver.
std::string QRDD();

// Opens a table by name on the route QRDD chooses: a TSqlQuery for the SQL
// drivers, else a TDbfDataSet (QNETUSE). Null when nothing could be made.
std::shared_ptr<kit::Object> QDBUSE(kit::Object* owner, const std::string& cTable,
                                    std::optional<bool> lShared = std::nullopt,
                                    std::shared_ptr<kit::Object> oDataSource = nullptr,
                                    std::optional<bool> lOpen = std::nullopt);

// A dBase table dataset (shared by default, not opened by default, on
// AppData:oDataSource by default). Null when AppData:RDD is not "DBFCDX" or
// when opening failed (the failure goes to the debug output).
std::shared_ptr<kit::TDbfDataSet> QNETUSE(kit::Object* owner, const std::string& cTable,
                                          std::optional<bool> lShared = std::nullopt,
                                          std::shared_ptr<kit::Object> oDataSource = nullptr,
                                          std::optional<bool> lOpen = std::nullopt);

// What QNETUSE does inside its guard, for callers that want the failure: a
// dBase table dataset on the data source, created (and so opened when lOpen).
// Raises kit::Error when the table cannot be opened; nothing is left behind.
std::shared_ptr<kit::TDbfDataSet> QNETOPEN(kit::Object* owner, const std::string& cTable, bool lShared,
                                           const std::shared_ptr<kit::Object>& oDataSource, bool lOpen);
// What QNETUSE sends to the debug output for a table it could not open.
void QNETFAILURE(const std::shared_ptr<kit::Object>& oDataSource, const std::string& cTable, const kit::Error& e);

// An SQL query dataset that fetches the table's columns and no rows. The
// table name must be an identifier (letters, digits, underscore; optionally
// schema.table; each part optionally quoted with "", `` or []); any other
// name raises kit::Error (EG_ARG) and no query is made. Failures are not
// caught here.
std::shared_ptr<kit::TSqlQuery> QSQLUSE(kit::Object* owner, const std::string& cTable,
                                        std::shared_ptr<kit::Object> oDataSource = nullptr,
                                        std::optional<bool> lOpen = std::nullopt);

// Whether a table name can stand in SQL text as a table name and nothing else.
bool QSQLTABLENAMEOK(const std::string& cTable);

// A table data source over a folder (AppData:DIR_Datos when none is given).
std::shared_ptr<kit::TCdxDataSource> CDX_DATASOURCE(kit::Object* owner,
                                                    std::optional<std::string> cFolder = std::nullopt);

// What AppData:OSQLDRIVER holds for the two SQL data sources: its Connect
// gives the connection text.
class QSqlConnector : public kit::Object {
 public:
  std::string className() const override { return "QSQLCONNECTOR"; }
  virtual std::string Connect() const = 0;
};

// A connector with a fixed connection text.
class QSqlConnectText : public QSqlConnector {
 public:
  explicit QSqlConnectText(std::string text) : text_(std::move(text)) {}
  std::string Connect() const override { return text_; }

 private:
  std::string text_;
};

// ODBC and ADO data sources connected with AppData:OSQLDRIVER:Connect().
// Failures (no such setting, a connection refused) are raised to the caller.
std::shared_ptr<kit::TOdbcDataSource> ODBC_DATASOURCE(kit::Object* owner);
std::shared_ptr<kit::TAdoDataSource> ADO_DATASOURCE(kit::Object* owner);

// Table-file and index-file extensions for AppData:ADS_RDD.
std::string QDBFILEEXT();  // ".dbf" or ".adt"
std::string QIDXEXT();     // ".cdx" or ".adi"

inline constexpr const char* kNoFileServerType = "No se ha definido Tipo de Servidor de Archivos";
inline constexpr const char* kNoOpenDataFile = "No se Pudo Abrir Archivo de Datos ";

}  // namespace qtools
