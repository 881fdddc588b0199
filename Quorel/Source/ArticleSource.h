// Where ArticleLookup finds articles: the shop's DBF tables through the
// engine (DbfArticleSource) or a database through ODBC (SqlArticleSource).
// The lookup holds one and asks it the same few questions whichever it is;
// what each route knows (tables, tags, statements, reopening, reconnecting)
// stays in its own file.
//
// Answers are typed: texts in Windows-1252, the program's text (a table in
// another code page is recoded once, here), numbers as numbers. A call that
// raises kit::Error has first let go of what it could not read (tables,
// connection), so that the next call opens it afresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorel {

// The fields of an article the display reads.
struct Article {
  std::uint32_t nRecNo = 0;  // its record; 0 where rows have none
  std::string cDescripcion;  // DESCRIP as stored
  std::string cUniMed;       // UNIMEDIDA as stored
  std::string cFoto;         // FOTO as stored
  double nExistencia = 0;    // EXISTENCIA
  double nPrecio = 0;        // the price field asked for, before tax
  double nImpuesto = 0;      // IMPUESTO, in percent
};

class ArticleSource {
 public:
  virtual ~ArticleSource() = default;

  // Opens the tables or connects. A failure goes to the debug output and is
  // tried again at the next seek. Whether the source can answer now.
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;

  // The code page the codes are sought in.
  virtual std::string CodePage() const = 0;

  // ARTI_SEEK: makes the article that `key` names, by its own code or else
  // by a synonym's, the found one. `key` is the 15-position search key; soft,
  // the trimmed code (on the DBF route the first article whose code begins
  // with it). A seek that finds nothing leaves the found article as it was.
  virtual bool Seek(std::string_view key, bool soft) = 0;

  // Who the article that `key` names is, as Seek would find it, leaving the
  // found article as it was: two keys name one article when they give the
  // same identity. None when the key names no article. Called after a Seek
  // of the same lookup (the second chance of a code), which opened the
  // tables.
  virtual std::optional<std::string> Find(std::string_view key) = 0;

  // The shop's price level (Params' PRECIOVTA), read now: the shop may
  // change it while the kiosk runs.
  virtual double PriceLevel() = 0;

  // The found article, its price the one of `priceField` (PriceField).
  virtual Article Read(const char* priceField) = 0;
};

}  // namespace quorel
