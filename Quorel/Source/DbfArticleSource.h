// The shop's own tables, "Articulo", "ArtSinnm" and "Params" in the data
// folder, read through the engine: the route of every kiosk without the
// settings' section "SQL".
//
// The article is sought on tag "Codigo" of Articulo, else on tag "Sinonimo"
// of ArtSinnm and then the synonym's article; the found one is the record
// Articulo stands on. A table that could not be opened is opened again at
// the next seek, and so is one whose DBF, CDX or FPT path now names another
// file or none (a copy renamed over it, a restored data folder): at most
// once every kReplacedCheck the seek asks the engine (one stat per file).
// A table that fails to read is closed, to be opened afresh. The texts of
// a table in another code page than Windows-1252 are recoded once, as they
// are read.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/table/DataSet.h"
#include "Quorel/Source/ArticleSource.h"

namespace quorel {

// How old the last look at whether the tables' paths still name the files
// the lookup reads may be. A table replaced on disk shows at the first
// lookup made this long or longer after the replacement; looking at every
// lookup would cost six file-system calls each.
inline constexpr std::chrono::milliseconds kReplacedCheck{1000};

class DbfArticleSource : public ArticleSource {
 public:
  // folder: the data folder; driver: the table driver (only "DBFCDX" reads
  // tables); owner: the component the data source and datasets belong to.
  DbfArticleSource(std::string folder, std::string driver, kit::Object* owner);
  ~DbfArticleSource() override;
  DbfArticleSource(const DbfArticleSource&) = delete;
  DbfArticleSource& operator=(const DbfArticleSource&) = delete;

  // Makes the data source over the data folder and opens the three tables
  // on it, shared. A table that fails goes to the debug output as QNETUSE
  // reports it.
  bool Open() override;
  bool IsOpen() const override;
  // Articulo's (Windows-1252 while it is not open).
  std::string CodePage() const override;
  bool Seek(std::string_view key, bool soft) override;
  // The identity is the article's record number.
  std::optional<std::string> Find(std::string_view key) override;
  double PriceLevel() override;
  Article Read(const char* priceField) override;

  std::shared_ptr<kit::TCdxDataSource> oCdxDataSource1;
  std::shared_ptr<kit::TDbfDataSet> oDBFArticulos;
  std::shared_ptr<kit::TDbfDataSet> oDBFParams;
  std::shared_ptr<kit::TDbfDataSet> oDBFSinonimos;

 private:
  bool synonymArticle(const kit::Value& key);
  void ensureTables();
  void dropReplaced();
  void dropTables();
  // Runs a read of the tables; a failure drops them, then travels on.
  template <class Work>
  auto orDrop(Work work) -> decltype(work());

  std::string folder_;
  std::string driver_;
  kit::Object* owner_;
  std::chrono::steady_clock::time_point lastReplacedCheck_{};
};

}  // namespace quorel
