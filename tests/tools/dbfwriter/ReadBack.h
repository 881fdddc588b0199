// The writer's files read back through the table engine, the way the kiosk
// reads them: records and values through the engine's table, index entries
// through its tag cursor, memos through its memo file. What the engine does
// not look at but other xBase readers rely on (the shape of each index tree,
// the packing rules of its leaves) is checked by checkIndex, on the nodes
// the engine decodes. Layout details are checked against bytes written out
// by hand in the tests themselves, so that a fault of the codec the writer
// and the engine share still shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/table/CdxPage.h"
#include "platform/table/DbfHeader.h"
#include "platform/table/Table.h"

namespace readback {

struct Entry {
  std::uint32_t recno;
  std::string key;  // the whole key, fill restored
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The shape of one index tree, as checkIndex found it.
struct Tree {
  int depth = 0;                         // 1: the root is a leaf
  std::uint32_t lastLeafEntryBytes = 0;  // packed bytes per entry of the last leaf
};

class Table {
 public:
  // Opens TABLE.dbf (with its index and memo file) shared; `path` without
  // or with ".dbf".
  explicit Table(const std::string& path);

  const kit::table::DbfHeader& header() const { return t_->header(); }
  std::uint32_t count() const { return t_->recCount(); }
  // The record's bytes, deleted mark first.
  std::string record(std::uint32_t recno) const;
  bool deleted(std::uint32_t recno) const { return record(recno)[0] == '*'; }
  // The field's bytes as stored.
  std::string raw(std::uint32_t recno, const std::string& field) const;
  // The field's value as the engine reads it (memo texts read from the memo file).
  kit::Value value(std::uint32_t recno, const std::string& field) const;
  // A character field's text without its trailing blanks.
  std::string text(std::uint32_t recno, const std::string& field) const;

  // Tags in the directory's (name) order; upper-case names.
  std::vector<std::string> tagNames() const;
  const kit::table::CdxTagHeader& tagHeader(const std::string& tag) const;
  // Where the tag's header lies in the index file.
  std::uint32_t tagOffset(const std::string& tag) const;
  // Every entry of the tag in stored (ascending) order, deleted records too.
  std::vector<Entry> entries(const std::string& tag) const;
  std::vector<std::uint32_t> order(const std::string& tag) const;

  // Walks the directory's tree and every tag's, checking the rules of the
  // format the engine does not need (see ReadBack.cpp); a broken rule
  // raises std::runtime_error.
  void checkIndex() const;
  // The shape of one tag's tree, or of the directory's, after the same checks.
  Tree tree(const std::string& tag) const;
  Tree directoryTree() const;

  kit::table::Table& engine() const { return *t_; }

 private:
  int tagIndex(const std::string& tag) const;
  std::unique_ptr<kit::table::Table> t_;
};

// Big-endian and little-endian bytes of a number, written out in the test
// rather than taken from the codec.
std::string be32Bytes(std::uint32_t v);
std::string le32Bytes(std::uint32_t v);
// The bytes as hexadecimal digits, for readable expectations.
std::string hex(const std::string& bytes);

}  // namespace readback
