// The shop's articles in a database reached through ODBC, for shops whose
// inventory lives on a server (settings file: section "SQL", entry
// "Conexion", the ODBC connection text). ArticleLookup takes this source
// instead of the DBF tables when that text is set; without it nothing of
// this runs.
//
// The database holds "Articulo", "ArtSinnm" and "Params" (tables or views)
// with the DBF tables' column names. Three statements are prepared once per
// connection and run with the code as a parameter at every lookup: the
// article by CODIGO, else the synonym by SINONIMO and then its article, and
// the price level PRECIOVTA. Codes compare as the kiosk compares them:
// trailing blanks do not count (RTRIM on both sides), letter case does.
//
// A failure (server down, login refused, a table or column missing, a run
// longer than kSqlTimeOut) drops the connection and is raised; the next
// lookup connects afresh. The password of the connection text never reaches
// a message: every failure raised from here is masked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "Quorel/Source/ArticleSource.h"

namespace kit {
class TOdbcDataSource;
class TSqlStatement;
}  // namespace kit

namespace quorel {

// Seconds a login or one statement may take before the lookup gives up.
inline constexpr int kSqlTimeOut = 4;

// The connection text with the values of PWD and PASSWORD replaced by
// "****" (any letter case, braced values too).
std::string MaskPassword(std::string_view connect);

class SqlArticleSource : public ArticleSource {
 public:
  explicit SqlArticleSource(std::string connect);
  ~SqlArticleSource() override;
  SqlArticleSource(const SqlArticleSource&) = delete;
  SqlArticleSource& operator=(const SqlArticleSource&) = delete;

  // Connects and prepares the statements; a failure goes to the debug
  // output (masked).
  bool Open() override;
  bool IsOpen() const override { return ready_; }
  // The driver takes and gives Windows-1252.
  std::string CodePage() const override { return "CP1252"; }
  // A soft seek looks the trimmed code up exactly.
  bool Seek(std::string_view key, bool soft) override;
  // The identity is the article's CODIGO, blanks after it left out.
  std::optional<std::string> Find(std::string_view key) override;
  double PriceLevel() override;
  Article Read(const char* priceField) override;

  // The connection text as it may be shown.
  std::string MaskedConnect() const { return MaskPassword(connect_); }

 private:
  struct Row {
    std::string cCodigo;
    std::vector<kit::Value> columns;
  };
  void connect();
  std::optional<Row> find(std::string_view key);
  void drop();
  [[noreturn]] void fail(kit::Error e);
  // Runs a statement's work; a failure drops the connection and travels on,
  // masked.
  template <class Work>
  auto orDrop(Work work) -> decltype(work());
  kit::Error masked(kit::Error e) const;

  std::string connect_;
  std::shared_ptr<kit::TOdbcDataSource> source_;
  std::unique_ptr<kit::TSqlStatement> article_;
  std::unique_ptr<kit::TSqlStatement> synonym_;
  std::unique_ptr<kit::TSqlStatement> params_;
  bool ready_ = false;
  std::optional<std::vector<kit::Value>> row_;  // the found article's columns
};

}  // namespace quorel
