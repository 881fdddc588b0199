// Datasets over the inventory system's dBase tables: a table data source over
// a folder (TCdxDataSource) and a table dataset (TDbfDataSet) over one DBF
// with its CDX compound index and FPT memo file.
//
// The engine only reads. Tables are opened in shared mode (the inventory
// system keeps writing them) or exclusively; every positioning operation
// (Seek, GoTop, Skip, GoTo) reads the files as they are at that moment, so a
// price changed or an article added or deleted by the inventory system shows
// at the next lookup. Records marked deleted are treated as absent everywhere
// (SET DELETED ON). A dataset belongs to one thread (the GUI thread).
//
// Usage, in the order the library sets things up:
//
//   auto source = std::make_shared<kit::TCdxDataSource>(owner);
//   source->nTimeOut = 0;
//   source->cConnect = folder;
//   source->Create();
//
//   auto table = std::make_shared<kit::TDbfDataSet>(owner);
//   table->oDataSource = source;
//   table->cProcess = "GENERAL";
//   table->lShared = true;
//   table->cName = "Articulo";
//   table->lDisplayErrors = false;
//   table->lOpen = true;
//   table->Create(owner);        // opens now; raises kit::Error on failure
//
//   table->OrdSetFocus("Codigo");
//   if (table->Seek(kit::Value(code15))) show(table->Get("DESCRIP"));
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace kit {

namespace table {
class Table;  // the engine behind a dataset (Table.h)
}

// One field as the table's header declares it (system fields such as the
// Visual FoxPro _NullFlags are not listed).
struct FieldInfo {
  std::string name;   // as stored (upper case in practice)
  char type = 'C';    // C N F D L M I Y B T G P Q V W
  int length = 0;
  int decimals = 0;
  bool nullable = false;
};

// One tag of the compound index.
struct TagInfo {
  std::string name;           // upper case, as stored
  std::string keyExpression;  // as stored
  std::string forExpression;  // "" when none
  bool unique = false;
  bool descending = false;
  char keyType = 'C';  // C (character), N (numeric), D (date), T (datetime), L (logical)
  int keyLength = 0;
};

// How a data source shows an error it records (the window kit installs a
// message box at start-up). Without one, recorded errors go to the debug
// output.
using DataErrorDisplay = std::function<void(const Error&)>;
void setDataErrorDisplay(DataErrorDisplay display);

// A folder of dBase tables.
class TCdxDataSource : public Object {
 public:
  explicit TCdxDataSource(Object* owner = nullptr);
  ~TCdxDataSource() override;
  TCdxDataSource(const TCdxDataSource&) = delete;
  TCdxDataSource& operator=(const TCdxDataSource&) = delete;
  std::string className() const override { return "TCDXDATASOURCE"; }

  // The folder of the tables. Empty, or beginning with ".", is taken relative
  // to the program's folder. "\" counts as a folder separator.
  std::string cConnect;
  // Seconds that lock and append attempts are retried (0: without limit).
  // Reading takes no record locks; index reads wait a bounded time anyway.
  int nTimeOut = 0;
  // Whether errors recorded here are shown (through the installed display).
  bool lDisplayErrors = true;

  void Create(Object* parent = nullptr);
  void Destroy();
  bool lCreated() const { return created_; }

  // The resolved folder, ending with "/".
  std::string Folder() const;

  // The last error recorded by a dataset of this source; GENCODE 0 when none.
  const Error& oError() const { return error_; }
  int nError() const { return error_.GENCODE; }
  // Keeps the error; shows it too when `show` and lDisplayErrors are set.
  void RecordError(const Error& error, bool show);
  void ClearError() { error_ = Error(); }

  Object* oOwner() const { return owner_; }

 private:
  Object* owner_;
  bool created_ = false;
  Error error_;
};

// One table with its compound index and memo file, read only.
class TDbfDataSet : public Object {
 public:
  explicit TDbfDataSet(Object* owner = nullptr);
  ~TDbfDataSet() override;
  TDbfDataSet(const TDbfDataSet&) = delete;
  TDbfDataSet& operator=(const TDbfDataSet&) = delete;
  std::string className() const override { return "TDBFDATASET"; }

  // ---- set before Create()
  std::shared_ptr<TCdxDataSource> oDataSource;
  std::string cProcess;       // a group tag, kept
  bool lShared = true;        // false: exclusive (fails while anyone else has it open)
  // Table name: without an extension ".dbf" is added; letter case does not
  // matter; without a folder the data source's folder is used.
  std::string cName;
  bool lDisplayErrors = true;  // false: the dataset itself shows no message
  // Before Create(): open during creation. Afterwards: whether it is open
  // (use Open()/Close() to change it).
  bool lOpen = false;

  // Creates the dataset; opens the table when lOpen was set. A failure while
  // opening (missing file, sharing conflict, damaged file) is raised as
  // kit::Error after the data source recorded it. Without a (created) data
  // source the dataset stays closed without a raised failure; the error is
  // kept in oError() and recorded with the data source when there is one.
  void Create(Object* parent = nullptr);
  // Closes and releases the table.
  void Destroy();
  void Open();   // raises kit::Error on failure
  void Close();
  // Whether a file of the open table (DBF, index, memo) is no longer the one
  // its path names: a copy was renamed over it, or it was removed or moved
  // away with its folder. Such a table still reads the old file, which
  // nobody writes any more; close it and open it again. A few looks at the
  // file system; false while closed; never raises.
  bool Replaced() const;
  const Error& oError() const { return error_; }

  // ---- index order
  // Makes the named tag (any letter case) the active order and returns the
  // previous one's name ("" for the natural order). An empty name selects the
  // natural order; a name the index does not hold raises EG_NOORDER.
  std::string OrdSetFocus(std::string_view tag);
  std::string OrdName() const;            // active tag, "" in natural order
  std::vector<TagInfo> Tags() const;      // in the index's directory order
  // Searches the active order. Key: text (bytes in the table's code page) for
  // character tags, number for numeric tags, kit::Date for date tags,
  // kit::Timestamp for datetime tags, logical for logical tags. A text
  // shorter than the tag's key matches by its leading characters; a longer
  // one is cut to the key's length. Found: stands on the first matching
  // record. Not found and not soft: stays on the record it stood on before.
  // Not found and soft: stands on the first record after the key, or at the
  // end (Eof). Deleted records are passed over.
  bool Seek(const Value& key, bool soft = false);
  bool Found() const;

  // ---- position (in the active order; deleted records are passed over)
  std::uint32_t RecNo() const;  // RecCount()+1 at the end
  bool Eof() const;
  bool Bof() const;
  void GoTop();
  void GoBottom();
  void GoTo(std::uint32_t recno);  // any record, deleted too; out of range: Eof
  void Skip(long count = 1);
  std::uint32_t RecCount() const;  // the header's count, read now
  bool Deleted() const;            // the current record carries the deleted mark

  // ---- fields
  std::vector<FieldInfo> Fields() const;
  // DBSTRUCT-style array of {name, type, length, decimals}.
  Array DbStruct() const;
  int FieldPos(std::string_view name) const;  // 1-based; 0 when no such field
  // The current record's value of the named field (any letter case):
  // C -> text bytes as stored (trailing blanks kept), N/F -> number with the
  // field's decimals, D -> kit::Date, L -> logical, M/G/W -> memo bytes,
  // I -> number, Y -> number with 4 decimals, B -> number (or memo bytes in a
  // dBase binary memo), T -> kit::Timestamp, V/Q -> text bytes of the stored
  // length; a VFP null -> NIL. At Eof: the blank value of the field's type.
  // A name that is no field raises "Message not found" (EG_NOMETHOD).
  Value Get(std::string_view field) const;
  // With nWhich 1: the value stored in the table (this read-only dataset has
  // no edit buffer, so it equals Get(field)).
  Value Get(std::string_view field, int nWhich) const;
  Value FieldGet(int pos) const;  // 1-based

  // The table's code page as an iconv name (from the header's mark).
  const char* CodePage() const;
  std::string FullPath() const;  // the table file actually opened

  // The engine, for tools that need more than a dataset offers; null when
  // closed.
  table::Table* engine() const { return table_.get(); }

 private:
  table::Table& open_() const;  // the open table or a raised failure
  void fail(const Error& error, bool raiseIt);

  Object* owner_;
  bool created_ = false;
  Error error_;
  std::unique_ptr<table::Table> table_;
};

}  // namespace kit
