// The SQL route where Qt's ODBC driver is not built (the Windows build: Debian
// has no Qt for Windows). The classes are there, so the table route and its
// callers build unchanged; connecting fails with EG_OPEN and says why.
#include <atomic>

#include "platform/sql/SqlDataSet.h"

namespace kit {
namespace {

std::string nextConnectionName() {
  static std::atomic<unsigned> counter{0};
  return "kit_sql_" + std::to_string(++counter);
}

}  // namespace

TSqlDataSource::TSqlDataSource(Object* owner) : owner_(owner), connection_(nextConnectionName()) {}

TSqlDataSource::~TSqlDataSource() { Disconnect(); }

void TSqlDataSource::Connect() {
  KIT_BUILTIN("TSQLDATASOURCE:CONNECT");
  connected_ = false;
  raise(Error("The SQL route is not part of this build", className() + ":CONNECT", EG_OPEN));
}

void TSqlDataSource::Disconnect() { connected_ = false; }

long long TSqlDataSource::Execute(std::string_view /*statement*/) {
  KIT_BUILTIN("TSQLDATASOURCE:EXECUTE");
  raise(Error("Data source not connected", className() + ":EXECUTE", EG_OPEN));
}

TOdbcDataSource::TOdbcDataSource(Object* owner) : TSqlDataSource(owner) {}

void TOdbcDataSource::Create(Object* /*parent*/) {
  KIT_BUILTIN("TODBCDATASOURCE:CREATE");
  Connect();
  created_ = true;
}

void TOdbcDataSource::Destroy() {
  Disconnect();
  created_ = false;
}

TAdoDataSource::TAdoDataSource(Object* owner) : TSqlDataSource(owner) {}

void TAdoDataSource::SetConnected(bool connected) {
  KIT_BUILTIN("TADODATASOURCE:LCONNECTED");
  if (connected)
    Connect();
  else
    Disconnect();
}

std::string TAdoDataSource::odbcConnectText() const { return cConnect; }

TSqlQuery::TSqlQuery(Object* owner) : owner_(owner) {}

TSqlQuery::~TSqlQuery() = default;

void TSqlQuery::Create(Object* /*parent*/) { created_ = true; }

void TSqlQuery::Destroy() {
  SetOpen(false);
  created_ = false;
}

void TSqlQuery::SetOpen(bool open) {
  KIT_BUILTIN("TSQLQUERY:LOPEN");
  columns_.clear();
  rows_.clear();
  recno_ = 1;
  open_ = false;
  if (!open) return;
  const auto* source = dynamic_cast<const TSqlDataSource*>(oDataSource.get());
  if (!source)
    raise(Error(oDataSource ? "Data source of another kind" : "No data source", "TSQLQUERY:OPEN",
                EG_ARG));
  raise(Error("Data source not connected", "TSQLQUERY:OPEN", EG_OPEN));
}

int TSqlQuery::FieldPos(std::string_view /*name*/) const { return 0; }

const std::vector<Value>& TSqlQuery::Row(std::size_t /*n*/) const {
  raise(Error("Bound error: array access", "TSQLQUERY:ROW", EG_BOUND));
}

void TSqlQuery::GoTo(std::uint32_t /*recno*/) { recno_ = 1; }

void TSqlQuery::Skip(long /*count*/) {}

Value TSqlQuery::Get(std::string_view column) const {
  raise(Error("Message not found", "TSQLQUERY:" + upper(column), EG_NOMETHOD));
}

struct TSqlStatement::Impl {};

TSqlStatement::TSqlStatement(const TSqlDataSource& /*source*/, std::string_view /*text*/, int /*nTimeOut*/) {
  KIT_BUILTIN("TSQLSTATEMENT:NEW");
  raise(Error("The SQL route is not part of this build", "TSQLSTATEMENT:NEW", EG_OPEN));
}

TSqlStatement::~TSqlStatement() = default;

std::optional<std::vector<Value>> TSqlStatement::First(const std::vector<Value>& /*params*/) {
  raise(Error("Data source not connected", "TSQLSTATEMENT:FIRST", EG_OPEN));
}

}  // namespace kit
