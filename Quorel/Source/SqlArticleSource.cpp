#include "Quorel/Source/SqlArticleSource.h"

#include <charconv>
#include <cmath>

#include "platform/core/LogDebug.h"
#include "platform/sql/SqlDataSet.h"
#include "Quorel/Source/ArticleDisplay.h"

namespace quorel {
namespace {

// The codes go in as parameters; the texts below never change. Column
// names unquoted, so that a server that folds names (PostgreSQL) finds
// the tables and views whatever case they were created in unquoted.
constexpr const char* kArticleSelect =
    "SELECT DESCRIP, UNIMEDIDA, EXISTENCIA, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIOMIN, "
    "IMPUESTO, FOTO FROM Articulo WHERE RTRIM(CODIGO) = ?";
constexpr const char* kSynonymSelect = "SELECT CODIGO FROM ArtSinnm WHERE RTRIM(SINONIMO) = ?";
constexpr const char* kParamsSelect = "SELECT PRECIOVTA FROM Params";

// Columns of kArticleSelect, in its order.
constexpr const char* kArticleColumns[] = {"DESCRIP", "UNIMEDIDA", "EXISTENCIA", "PRECIO1", "PRECIO2", "PRECIO3",
                                           "PRECIO4", "PRECIO5", "PRECIOMIN", "IMPUESTO", "FOTO"};
constexpr std::size_t kArticleColumnCount = sizeof kArticleColumns / sizeof *kArticleColumns;

// A number column as the DBF would give it: NULL and an empty text are 0; a
// driver that hands NUMERIC/DECIMAL over as text ("12.50") is read exactly.
double number(const kit::Value& v, std::string_view column) {
  if (v.isNumber()) return v.asNumber();
  if (v.isEmpty()) return 0;
  if (v.isText()) {
    const std::string text = kit::trimmed(v.asText());
    double n = 0;
    const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, text.data() + text.size(), n);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(n)) return n;
  }
  kit::Error e("Column is not a number", "SQL:" + std::string(column), kit::EG_DATATYPE);
  kit::raise(std::move(e));
}

// A text column: NULL is an empty text; other kinds show as TOSTRING does.
std::string text(const kit::Value& v) {
  if (v.isText()) return v.asText();
  if (v.isEmpty()) return std::string();
  return kit::TOSTRING(v);
}

// What follows "KEY=" up to its ";" (or the brace that closes "{...}",
// where "}}" stands for one brace).
std::size_t valueEnd(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '{') {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] != '}') continue;
      if (i + 1 < text.size() && text[i + 1] == '}') {
        ++i;
        continue;
      }
      return i + 1;
    }
    return text.size();
  }
  const auto semi = text.find(';', at);
  return semi == std::string_view::npos ? text.size() : semi;
}

}  // namespace

std::string MaskPassword(std::string_view connect) {
  std::string out;
  std::size_t i = 0;
  while (i < connect.size()) {
    const auto eq = connect.find('=', i);
    if (eq == std::string_view::npos) {
      out += connect.substr(i);
      break;
    }
    const std::string key = kit::upper(kit::trimmed(connect.substr(i, eq - i)));
    const std::size_t end = valueEnd(connect, eq + 1);
    out += connect.substr(i, eq + 1 - i);
    out += (key == "PWD" || key == "PASSWORD") ? std::string_view("****") : connect.substr(eq + 1, end - eq - 1);
    if (end < connect.size()) out += connect[end];
    i = end + 1;
  }
  return out;
}

SqlArticleSource::SqlArticleSource(std::string connect) : connect_(std::move(connect)) {}

SqlArticleSource::~SqlArticleSource() { drop(); }

bool SqlArticleSource::Open() {
  drop();
  kit::guarded([&] { connect(); },
               [&](kit::Error& e) {
                 kit::LOGDEBUG(kit::Array{kit::Value("SqlArticleSource: cannot connect:"),
                                          kit::Value(MaskedConnect()), e.DESCRIPTION});
               });
  return ready_;
}

// The statements go before the connection they were prepared on.
void SqlArticleSource::drop() {
  ready_ = false;
  row_.reset();
  article_.reset();
  synonym_.reset();
  params_.reset();
  if (source_) kit::guarded([&] { source_->Destroy(); });
  source_.reset();
}

// The driver's words may quote the connection text; whatever it holds of
// the password goes before the failure travels on.
kit::Error SqlArticleSource::masked(kit::Error e) const {
  // The password itself, wherever the words quote it without its key.
  std::vector<std::string> secrets;
  const std::string upperConnect = kit::upper(connect_);
  for (const std::string key : {"PWD=", "PASSWORD="}) {
    for (auto k = upperConnect.find(key); k != std::string::npos; k = upperConnect.find(key, k + 1)) {
      if (k > 0 && upperConnect[k - 1] != ';' && upperConnect[k - 1] != ' ') continue;
      const std::size_t from = k + key.size();
      std::string secret = connect_.substr(from, valueEnd(connect_, from) - from);
      if (secret.size() >= 2 && secret.front() == '{' && secret.back() == '}') {
        secret = secret.substr(1, secret.size() - 2);
        for (auto b = secret.find("}}"); b != std::string::npos; b = secret.find("}}", b + 1)) secret.erase(b, 1);
      }
      if (secret.size() >= 3) secrets.push_back(secret);  // shorter ones cannot be told from ordinary words
    }
  }
  const auto mask = [&](kit::Value& v) {
    if (!v.isText()) return;
    std::string text = MaskPassword(v.asText());
    for (const std::string& secret : secrets)
      for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 4))
        text.replace(at, secret.size(), "****");
    v = kit::Value(text);
  };
  mask(e.DESCRIPTION);
  mask(e.OPERATION);
  e.ARGS = kit::Value();
  return e;
}

void SqlArticleSource::fail(kit::Error e) {
  drop();
  kit::raise(masked(std::move(e)));
}

void SqlArticleSource::connect() {
  if (ready_) return;
  drop();
  auto source = std::make_shared<kit::TOdbcDataSource>();
  source->cConnect = connect_;
  source->nLoginTimeOut = kSqlTimeOut;
  source->Create();
  source_ = source;
  article_ = std::make_unique<kit::TSqlStatement>(*source_, kArticleSelect, kSqlTimeOut);
  synonym_ = std::make_unique<kit::TSqlStatement>(*source_, kSynonymSelect, kSqlTimeOut);
  params_ = std::make_unique<kit::TSqlStatement>(*source_, kParamsSelect, kSqlTimeOut);
  ready_ = true;
}

template <class Work>
auto SqlArticleSource::orDrop(Work work) -> decltype(work()) {
  try {
    return work();
  } catch (kit::Error& e) {
    fail(std::move(e));
  } catch (...) {
    drop();
    throw;
  }
}

// The article a key names, as an article code or else as a synonym; the
// key's trailing blanks do not count. A failure drops the connection and is
// raised masked.
std::optional<SqlArticleSource::Row> SqlArticleSource::find(std::string_view key) {
  return orDrop([&]() -> std::optional<Row> {
    connect();
    std::string codigo = kit::rtrimmed(key);
    auto row = article_->First({kit::Value(codigo)});
    if (!row) {
      const auto synonym = synonym_->First({kit::Value(codigo)});
      if (!synonym) return std::nullopt;
      codigo = kit::rtrimmed(SearchKey(text((*synonym)[0])));
      row = article_->First({kit::Value(codigo)});
      if (!row) return std::nullopt;
    }
    if (row->size() != kArticleColumnCount)
      kit::raise(kit::Error("Articulo gives another set of columns", "SQL:ARTICULO", kit::EG_DATATYPE));
    return Row{std::move(codigo), std::move(*row)};
  });
}

bool SqlArticleSource::Seek(std::string_view key, bool) {
  auto found = find(key);
  if (!found) return false;
  row_ = std::move(found->columns);
  return true;
}

std::optional<std::string> SqlArticleSource::Find(std::string_view key) {
  auto found = find(key);
  if (!found) return std::nullopt;
  return std::move(found->cCodigo);
}

double SqlArticleSource::PriceLevel() {
  return orDrop([&] {
    connect();
    const auto params = params_->First({});
    if (!params || params->empty()) kit::raise(kit::Error("Params holds no record", "SQL:PARAMS", kit::EG_BOUND));
    return number((*params)[0], "PRECIOVTA");
  });
}

Article SqlArticleSource::Read(const char* priceField) {
  return orDrop([&] {
    if (!row_) kit::raise(kit::Error("No article found", "DATOSPRODUCTO", kit::EG_NOTABLE));
    const auto column = [&](std::string_view name) -> const kit::Value& {
      for (std::size_t i = 0; i < kArticleColumnCount; ++i)
        if (kArticleColumns[i] == name) return (*row_)[i];
      kit::raise(kit::Error("Message not found", "SQL:" + std::string(name), kit::EG_NOMETHOD));
    };
    Article a;  // rows of a database have no record number
    a.cDescripcion = text(column("DESCRIP"));
    a.cUniMed = text(column("UNIMEDIDA"));
    a.nExistencia = number(column("EXISTENCIA"), "EXISTENCIA");
    a.nPrecio = number(column(priceField), priceField);
    a.nImpuesto = number(column("IMPUESTO"), "IMPUESTO");
    a.cFoto = text(column("FOTO"));
    return a;
  });
}

}  // namespace quorel
