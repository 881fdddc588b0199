// The SQL route: data sources over a database server reached through ODBC
// (TOdbcDataSource, TAdoDataSource) and a query dataset over one SELECT
// (TSqlQuery). Everything goes through Qt's ODBC driver, so any server with an
// ODBC driver on the machine serves; the connection text is the ODBC one
// ("DRIVER=SQLite3;Database=/data/shop.db").
//
// Texts cross this boundary as bytes in Windows-1252, as everywhere inside the
// program; they become UTF-8 only on the way to the driver.
//
// Usage:
//
//   auto source = std::make_shared<kit::TOdbcDataSource>(owner);
//   source->cConnect = "DRIVER=SQLite3;Database=/data/shop.db";
//   source->Create();                 // connects; raises kit::Error on failure
//
//   auto query = std::make_shared<kit::TSqlQuery>(owner);
//   query->oDataSource = source;
//   query->cSelect = "SELECT * FROM Articulo";
//   query->Create(owner);
//   query->SetOpen(true);             // runs the query; raises on failure
//   for (query->GoTop(); !query->Eof(); query->Skip()) use(query->Get("CODIGO"));
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace kit {

// What the two SQL data sources share: one named connection of Qt's ODBC
// driver.
class TSqlDataSource : public Object {
 public:
  explicit TSqlDataSource(Object* owner);
  ~TSqlDataSource() override;
  TSqlDataSource(const TSqlDataSource&) = delete;
  TSqlDataSource& operator=(const TSqlDataSource&) = delete;

  // The ODBC connection text (bytes in Windows-1252).
  std::string cConnect;
  // Seconds a login may take before it fails (0: the driver's own limit).
  int nLoginTimeOut = 0;

  bool Connected() const { return connected_; }
  // Opens the connection with the current cConnect; raises kit::Error
  // (EG_OPEN) with the driver's words when it cannot.
  void Connect();
  void Disconnect();

  // Runs a statement that returns no rows (CREATE, INSERT ...); returns the
  // rows it changed (-1 when the driver does not say). Raises on failure.
  long long Execute(std::string_view statement);

  // The name of the Qt connection (for the query dataset).
  const std::string& connectionName() const { return connection_; }
  Object* oOwner() const { return owner_; }

 protected:
  // The connection text handed to the ODBC driver.
  virtual std::string odbcConnectText() const { return cConnect; }

 private:
  Object* owner_;
  std::string connection_;
  bool connected_ = false;
};

// A data source over an ODBC connection text.
class TOdbcDataSource : public TSqlDataSource {
 public:
  explicit TOdbcDataSource(Object* owner = nullptr);
  std::string className() const override { return "TODBCDATASOURCE"; }

  // Connects with cConnect; raises kit::Error on failure.
  void Create(Object* parent = nullptr);
  void Destroy();
  bool lCreated() const { return created_; }

 private:
  bool created_ = false;
};

// The ADO data source, created with its owner. On this system ADO has no
// providers of its own: the connection goes through ODBC, and a leading
// "Provider=MSDASQL;" (the ADO provider over ODBC) is dropped from the text.
class TAdoDataSource : public TSqlDataSource {
 public:
  explicit TAdoDataSource(Object* owner = nullptr);
  std::string className() const override { return "TADODATASOURCE"; }

  bool lConnected() const { return Connected(); }
  // true connects with cConnect (raising kit::Error on failure), false
  // disconnects.
  void SetConnected(bool connected);

 protected:
  std::string odbcConnectText() const override;
};

// One statement prepared once on a connected data source and run many
// times with other parameters (bound, never pasted into the text), as a
// lookup does. Runs are bounded by nTimeOut seconds when the driver honours
// ODBC's query time-out.
//
//   kit::TSqlStatement find(*source, "SELECT DESCRIP FROM Articulo WHERE CODIGO = ?", 5);
//   if (auto row = find.First({kit::Value(code)})) use((*row)[0]);
class TSqlStatement {
 public:
  // Prepares the text; raises kit::Error (EG_OPEN) with the driver's words.
  TSqlStatement(const TSqlDataSource& source, std::string_view text, int nTimeOut = 0);
  ~TSqlStatement();
  TSqlStatement(const TSqlStatement&) = delete;
  TSqlStatement& operator=(const TSqlStatement&) = delete;

  // Runs it with these parameters (texts are Windows-1252 bytes) and returns
  // the first row (values as TSqlQuery::Get gives them), or nothing when
  // there is none. Raises kit::Error (EG_READ) when the run fails.
  std::optional<std::vector<Value>> First(const std::vector<Value>& params);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A query dataset: the result of one statement, read whole when it opens,
// with a record position over its rows.
class TSqlQuery : public Object {
 public:
  explicit TSqlQuery(Object* owner = nullptr);
  ~TSqlQuery() override;
  TSqlQuery(const TSqlQuery&) = delete;
  TSqlQuery& operator=(const TSqlQuery&) = delete;
  std::string className() const override { return "TSQLQUERY"; }

  // A TOdbcDataSource or TAdoDataSource.
  std::shared_ptr<Object> oDataSource;
  std::string cSelect;  // bytes in Windows-1252

  void Create(Object* parent = nullptr);
  void Destroy();
  bool lCreated() const { return created_; }

  bool lOpen() const { return open_; }
  // true runs cSelect on the data source and reads its rows; false drops
  // them. Raises kit::Error when the data source is missing, of another kind
  // or not connected, or when the statement fails.
  void SetOpen(bool open);
  void Open() { SetOpen(true); }
  void Close() { SetOpen(false); }

  // ---- result
  // Column names as the driver gives them (bytes in Windows-1252).
  const std::vector<std::string>& ColumnNames() const { return columns_; }
  int FieldPos(std::string_view name) const;  // 1-based, any letter case; 0 when none
  std::size_t RowCount() const { return rows_.size(); }
  const std::vector<Value>& Row(std::size_t n) const;  // 1-based

  // ---- position over the rows
  std::uint32_t RecNo() const { return recno_; }  // RowCount()+1 at the end
  bool Eof() const { return recno_ > rows_.size(); }
  void GoTop() { recno_ = 1; }
  void GoTo(std::uint32_t recno);
  void Skip(long count = 1);
  // The current row's value of the named column: text (Windows-1252 bytes),
  // number, logical, kit::Date, kit::Timestamp, or NIL for SQL NULL and at the
  // end. A name that is no column raises "Message not found" (EG_NOMETHOD).
  Value Get(std::string_view column) const;

  Object* oOwner() const { return owner_; }

 private:
  Object* owner_;
  bool created_ = false;
  bool open_ = false;
  std::vector<std::string> columns_;
  std::vector<std::vector<Value>> rows_;
  std::uint32_t recno_ = 1;
};

}  // namespace kit
