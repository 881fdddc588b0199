// The article lookup over a database reached through ODBC, for shops whose
// inventory lives on a server (settings file: section "SQL", entry
// "Conexion", the ODBC connection text). ArticleLookup hands its seeks and
// displays here when that text is set; without it nothing of this runs.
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

#include "Quorel/Source/Utilerias.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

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

// An article a code names: its code in Articulo (blanks after it left out)
// and its row.
struct SqlArticle {
  std::string cCodigo;
  std::vector<kit::Value> row;
};

class SqlArticleRoute {
 public:
  SqlArticleRoute(std::string connect, std::string images);
  ~SqlArticleRoute();
  SqlArticleRoute(const SqlArticleRoute&) = delete;
  SqlArticleRoute& operator=(const SqlArticleRoute&) = delete;

  // Connects and prepares the statements; a failure goes to the debug
  // output (masked) and is tried again at the next lookup.
  bool Open();
  bool Connected() const { return ready_; }

  // ARTI_SEEK on the database: the article by its code, else by a synonym.
  // A soft seek looks the trimmed code up exactly. Raises kit::Error.
  bool CodigoSeek(std::string_view cCodigoSin, bool lSoftSeek = false);
  // The article a code names, as an article code or a synonym, without
  // making it the found one (for the other spellings of a code). Raises
  // kit::Error.
  std::optional<SqlArticle> Find(std::string_view cCodigoSin);
  void Select(std::vector<kit::Value> row) { row_ = std::move(row); }
  // The display of the article the last CodigoSeek found, with the price
  // level read now. Raises kit::Error.
  ProductDisplay DatosProducto();

  // The connection text as it may be shown.
  std::string MaskedConnect() const { return MaskPassword(connect_); }

 private:
  void connect();
  std::optional<SqlArticle> find(const std::string& code);
  void drop();
  [[noreturn]] void fail(kit::Error e);
  kit::Error masked(kit::Error e) const;

  std::string connect_;
  std::string images_;
  std::shared_ptr<kit::TOdbcDataSource> source_;
  std::unique_ptr<kit::TSqlStatement> article_;
  std::unique_ptr<kit::TSqlStatement> synonym_;
  std::unique_ptr<kit::TSqlStatement> params_;
  bool ready_ = false;
  std::optional<std::vector<kit::Value>> row_;  // the article found last
};

}  // namespace quorel
