#include "platform/sql/SqlDataSet.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QString>
#include <QTime>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <atomic>

#include "platform/core/CodePage.h"

namespace kit {
namespace {

QString toQt(std::string_view bytes) { return QString::fromStdString(toUtf8(bytes, "CP1252")); }

std::string fromQt(const QString& text) { return fromUtf8(text.toStdString(), "CP1252"); }

std::string driverWords(const QSqlError& error) {
  std::string words = fromQt(error.text().trimmed());
  return words.empty() ? std::string("SQL error") : words;
}

Value fromVariant(const QVariant& v) {
  if (v.isNull()) return Value();
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return Value(v.toDouble());
    case QMetaType::QDate: {
      const QDate d = v.toDate();
      return Value(Date::fromYmd(d.year(), d.month(), d.day()));
    }
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      const QDate d = t.date();
      return Value(Timestamp{Date::fromYmd(d.year(), d.month(), d.day()).julian,
                             t.time().msecsSinceStartOfDay()});
    }
    case QMetaType::QByteArray: {
      const QByteArray bytes = v.toByteArray();
      return Value(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    default:
      return Value(fromQt(v.toString()));
  }
}

// Qt loads its SQL drivers only inside an application object; a program
// without windows (quorel-lookup) gets a plain one, made once and kept.
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "quorel";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  (void)application;
}

std::string nextConnectionName() {
  static std::atomic<unsigned> counter{0};
  return "kit_sql_" + std::to_string(++counter);
}

}  // namespace

// ---------------------------------------------------------------- data sources

TSqlDataSource::TSqlDataSource(Object* owner) : owner_(owner), connection_(nextConnectionName()) {}

TSqlDataSource::~TSqlDataSource() { Disconnect(); }

void TSqlDataSource::Connect() {
  KIT_BUILTIN("TSQLDATASOURCE:CONNECT");
  Disconnect();
  ensureApplication();
  const QString name = QString::fromStdString(connection_);
  std::string failure;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", name);
    if (!db.isValid()) {
      failure = "The ODBC driver of Qt (QODBC) is not available";
    } else {
      db.setDatabaseName(toQt(odbcConnectText()));
      if (nLoginTimeOut > 0)
        db.setConnectOptions(QString("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(nLoginTimeOut));
      if (!db.open()) failure = driverWords(db.lastError());
    }
  }
  if (!failure.empty()) {
    QSqlDatabase::removeDatabase(name);
    raise(Error(failure, className() + ":CONNECT", EG_OPEN));
  }
  connected_ = true;
}

void TSqlDataSource::Disconnect() {
  const QString name = QString::fromStdString(connection_);
  if (!QSqlDatabase::contains(name)) {
    connected_ = false;
    return;
  }
  {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  connected_ = false;
}

long long TSqlDataSource::Execute(std::string_view statement) {
  KIT_BUILTIN("TSQLDATASOURCE:EXECUTE");
  if (!connected_) raise(Error("Data source not connected", className() + ":EXECUTE", EG_OPEN));
  std::string failure;
  long long changed = -1;
  {
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(connection_), false));
    if (!query.exec(toQt(statement)))
      failure = driverWords(query.lastError());
    else
      changed = query.numRowsAffected();
  }
  if (!failure.empty()) raise(Error(failure, className() + ":EXECUTE", EG_WRITE));
  return changed;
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

std::string TAdoDataSource::odbcConnectText() const {
  static constexpr std::string_view kOverOdbc = "provider=msdasql";
  std::string_view text = cConnect;
  if (text.size() >= kOverOdbc.size() && equalsNoCase(text.substr(0, kOverOdbc.size()), kOverOdbc)) {
    text.remove_prefix(kOverOdbc.size());
    const auto semi = text.find(';');
    text.remove_prefix(semi == std::string_view::npos ? text.size() : semi + 1);
  }
  return std::string(text);
}

// ---------------------------------------------------------------- statement

struct TSqlStatement::Impl {
  QSqlQuery query;
  explicit Impl(const QSqlDatabase& db) : query(db) {}
};

TSqlStatement::TSqlStatement(const TSqlDataSource& source, std::string_view text, int nTimeOut) {
  KIT_BUILTIN("TSQLSTATEMENT:PREPARE");
  if (!source.Connected()) raise(Error("Data source not connected", "TSQLSTATEMENT:PREPARE", EG_OPEN));
  impl_ = std::make_unique<Impl>(QSqlDatabase::database(QString::fromStdString(source.connectionName()), false));
  impl_->query.setForwardOnly(true);
  if (!impl_->query.prepare(toQt(text))) {
    const std::string failure = driverWords(impl_->query.lastError());
    impl_.reset();
    raise(Error(failure, "TSQLSTATEMENT:PREPARE", EG_OPEN));
  }
  // Qt has no word for ODBC's query time-out; the statement handle it
  // prepared on takes it directly, and keeps it for every run.
  if (nTimeOut > 0) {
    const QVariant handle = impl_->query.result() ? impl_->query.result()->handle() : QVariant();
    if (handle.isValid() && handle.metaType().sizeOf() == sizeof(SQLHANDLE)) {
      SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
      if (statement)
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(nTimeOut)), SQL_IS_UINTEGER);
    }
  }
}

TSqlStatement::~TSqlStatement() = default;

std::optional<std::vector<Value>> TSqlStatement::First(const std::vector<Value>& params) {
  KIT_BUILTIN("TSQLSTATEMENT:EXEC");
  QSqlQuery& query = impl_->query;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Value& v = params[i];
    QVariant bound;
    if (v.isText())
      bound = toQt(v.asText());
    else if (v.isNumber())
      bound = v.asNumber();
    else if (v.isLogical())
      bound = v.asLogical();
    query.bindValue(static_cast<int>(i), bound);
  }
  std::string failure;
  std::optional<std::vector<Value>> row;
  if (!query.exec()) {
    failure = driverWords(query.lastError());
  } else {
    if (query.next()) {
      const int n = query.record().count();
      row.emplace();
      row->reserve(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) row->push_back(fromVariant(query.value(i)));
    } else if (query.lastError().isValid()) {
      failure = driverWords(query.lastError());
    }
    query.finish();
  }
  if (!failure.empty()) raise(Error(failure, "TSQLSTATEMENT:EXEC", EG_READ));
  return row;
}

// ---------------------------------------------------------------- query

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
  if (!source->Connected()) raise(Error("Data source not connected", "TSQLQUERY:OPEN", EG_OPEN));

  std::string failure;
  {
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(source->connectionName()), false));
    query.setForwardOnly(true);
    if (!query.exec(toQt(cSelect))) {
      failure = driverWords(query.lastError());
    } else {
      const QSqlRecord record = query.record();
      for (int i = 0; i < record.count(); ++i) columns_.push_back(fromQt(record.fieldName(i)));
      while (query.next()) {
        std::vector<Value> row;
        row.reserve(columns_.size());
        for (int i = 0; i < record.count(); ++i) row.push_back(fromVariant(query.value(i)));
        rows_.push_back(std::move(row));
      }
      if (query.lastError().isValid()) failure = driverWords(query.lastError());
    }
  }
  if (!failure.empty()) {
    columns_.clear();
    rows_.clear();
    raise(Error(failure, "TSQLQUERY:OPEN", EG_OPEN));
  }
  open_ = true;
}

int TSqlQuery::FieldPos(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (equalsNoCase(columns_[i], name)) return static_cast<int>(i + 1);
  return 0;
}

const std::vector<Value>& TSqlQuery::Row(std::size_t n) const {
  if (n < 1 || n > rows_.size())
    raise(Error("Bound error: array access", "TSQLQUERY:ROW", EG_BOUND));
  return rows_[n - 1];
}

void TSqlQuery::GoTo(std::uint32_t recno) {
  recno_ = (recno >= 1 && recno <= rows_.size()) ? recno
                                                  : static_cast<std::uint32_t>(rows_.size() + 1);
}

void TSqlQuery::Skip(long count) {
  const long long target = static_cast<long long>(recno_) + count;
  if (target < 1)
    recno_ = 1;
  else if (target > static_cast<long long>(rows_.size()))
    recno_ = static_cast<std::uint32_t>(rows_.size() + 1);
  else
    recno_ = static_cast<std::uint32_t>(target);
}

Value TSqlQuery::Get(std::string_view column) const {
  const int pos = FieldPos(column);
  if (pos == 0)
    raise(Error("Message not found", "TSQLQUERY:" + upper(column), EG_NOMETHOD));
  if (Eof()) return Value();
  return rows_[recno_ - 1][static_cast<std::size_t>(pos - 1)];
}

}  // namespace kit
