// Writing dBase tables in the published FoxPro-compatible formats: the DBF
// table, its FPT memo file and its structural CDX compound index.
//
//   dbfw::TableDef def;
//   def.fields = {{"CODIGO", dbfw::FieldType::Character, 15}, {"PRECIO1", dbfw::FieldType::Numeric, 12, 2}};
//   def.tags = {{"Codigo", "CODIGO"}};
//   dbfw::TableWriter w("Datos/Articulo", def);
//   w.append({"7501055300075", 21.5});
//   w.finish();
//
// Texts are bytes in the table's code page. The writer holds every file
// exclusively while it writes (FileIo.h: the sharing layer every program
// here shares by), and the index byte lock while it writes the index; the
// editor opens a table shared and takes only the index byte lock while it
// rebuilds the index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/dbfwriter/DbfTypes.h"
#include "tools/dbfwriter/DbfWriterFile.h"
#include "platform/table/FieldCodec.h"
#include "tools/dbfwriter/FileIo.h"
#include "tools/dbfwriter/MemoWriter.h"

namespace dbfw {

class TableWriter {
 public:
  // Creates the table (".dbf" is added to a name without extension), and its
  // memo file and index when the definition has memo fields and tags, replacing
  // files of those names; stale companions are removed. Raises kit::Error
  // on a bad definition or when another program has one of the files open.
  TableWriter(const std::string& table, TableDef def);
  // An unfinished table is removed: a half-written one is no use to anybody.
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  const std::vector<FieldLayout>& fields() const { return encoder_.fields(); }
  int fieldIndex(std::string_view name) const { return findField(fields(), name); }

  // Appends a record of values in field order (fewer values: the rest blank).
  // Answers its record number.
  std::uint32_t append(const std::vector<kit::Value>& values, bool deleted = false);
  // Sets or clears the deleted mark of an appended record.
  void setDeleted(std::uint32_t recno, bool deleted);
  std::uint32_t recordCount() const { return records_; }

  // Writes the header, the end mark, the memo header and the index, then
  // releases the files.
  void finish();

  const std::string& dbfPath() const { return dbf_.path(); }

 private:
  void flushRecords();

  TableDef def_;
  RecordEncoder encoder_;
  DbfHeader header_;
  kit::Date lastUpdate_;
  File dbf_, fpt_, cdx_;
  std::unique_ptr<MemoWriter> memo_;
  std::string pending_;          // records not yet written
  std::uint32_t pendingFirst_ = 1;
  std::uint32_t records_ = 0;
  std::string record_;
  bool finished_ = false;
};

// A change of one field, by name.
using FieldChange = std::pair<std::string, kit::Value>;

// Changes an existing table in place, as a shared writer does.
class TableEditor {
 public:
  // Opens the table shared. Its index tags (if any) are read from the CDX
  // so that the index can be rebuilt with the same tags.
  explicit TableEditor(const std::string& table);

  const DbfHeader& header() const { return header_; }
  const std::vector<TagDef>& tags() const { return tags_; }
  std::uint32_t recordCount() const { return header_.recordCount; }

  // The record's bytes, deleted mark first.
  std::string readRecord(std::uint32_t recno) const;
  // Rewrites the named fields of a record in its place.
  void replace(std::uint32_t recno, const std::vector<FieldChange>& changes);
  void setDeleted(std::uint32_t recno, bool deleted);
  // Appends a record (values in field order).
  std::uint32_t append(const std::vector<kit::Value>& values, bool deleted = false);

  // Rebuilds the index from the records, under the index byte lock, with
  // each header's update counter one higher than before.
  void rebuildIndex();

 private:
  void checkRecno(std::uint32_t recno) const;
  void touchHeader();
  MemoWriter* memo();

  std::string path_;
  File dbf_, fpt_, cdx_;
  DbfHeader header_;
  std::vector<TagDef> tags_;
  std::uint32_t counter_ = 0;
  std::unique_ptr<MemoWriter> memo_;
};

// Tag definitions and the highest update counter of an existing compound index.
struct IndexDescription {
  std::vector<TagDef> tags;  // in the order of their headers in the file
  std::uint32_t counter = 0;
};
IndexDescription describeIndex(const File& cdx);

// Rewrites one record in place (changes, and the deleted mark when given)
// and rebuilds the table's index: what another program's edit looks like to
// a reader.
void rewriteRecord(const std::string& table, std::uint32_t recno, const std::vector<FieldChange>& changes,
                   std::optional<bool> deleted = std::nullopt);

}  // namespace dbfw
