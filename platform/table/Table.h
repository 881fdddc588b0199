// The table engine: a DBF with its CDX and memo file, a current record and an
// active order. The datasets (DataSet.h) and dbftool stand on it.
//
// Every positioning operation re-reads what it needs (the header's record
// count, the index pages on its path, the record), so changes made by other
// programs show at the next operation. Records marked deleted, and index
// entries naming records the table does not hold (yet), are passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/CdxFile.h"
#include "platform/table/CdxTag.h"
#include "platform/table/DbfFile.h"
#include "platform/table/IndexKey.h"
#include "platform/table/MemoFile.h"
#include "platform/table/TableFile.h"
#include "platform/core/Value.h"

namespace kit::table {

struct TableOptions {
  ShareMode share = ShareMode::Shared;
  int lockWaitMs = 2000;  // longest wait for a writer to release the index
};

class Table {
 public:
  // Opens the DBF at `path` (letter case not significant; ".dbf" added when
  // the name has no extension) with the CDX and the memo file of the same
  // base name. Raises EG_OPEN (missing, in use, memo file missing) or
  // EG_CORRUPTION.
  static std::unique_ptr<Table> open(const std::string& path, const TableOptions& options = {});

  // A table over files already open (cdx and memo may be null), standing on
  // its top record in the order of its first tag.
  Table(std::unique_ptr<DbfFile> dbf, std::unique_ptr<RandomAccessFile> cdx,
        std::unique_ptr<MemoFile> memo, int lockWaitMs = 2000);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const DbfHeader& header() const { return dbf_->header(); }
  const std::string& path() const { return dbf_->name(); }
  const char* codePage() const;
  const MemoFile* memo() const { return memo_.get(); }
  // Whether the paths of the DBF, its index and its memo file still name the
  // files this table reads (see RandomAccessFile::stillAtPath): false once
  // one of them was replaced or went away, and the table should be opened
  // again from its path. A few looks at the file system; never raises.
  bool stillAtPaths() const;

  // ---- order
  int tagCount() const { return static_cast<int>(tags_.size()); }
  const CdxTag& tag(int i) const { return *tags_[static_cast<std::size_t>(i)]; }
  int tagIndex(std::string_view name) const;  // any letter case; -1 when none
  int order() const { return order_; }        // -1: natural order
  void setOrder(int tag);                     // keeps the current record

  // ---- positioning
  void goTop();
  void goBottom();
  void goTo(std::uint32_t recno);  // out of range: the end
  void skip(long count);
  // Seek on the active order (see TDbfDataSet::Seek). Raises EG_NOORDER in
  // natural order, EG_DATATYPE for a key of the wrong kind.
  bool seek(const Value& key, bool soft);
  bool seekKey(const SearchKey& key, bool soft);
  // Stands at the end (Eof).
  void goEnd();

  bool found() const { return found_; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  std::uint32_t recNo() const { return recno_; }
  std::uint32_t recCount() const { return knownCount_ = dbf_->readRecordCount(); }
  bool deleted() const { return !eof_ && recordDeleted(record_.data()); }

  // ---- the current record
  const char* record() const { return record_.data(); }
  Value field(std::size_t i) const;  // index into header().fields

  // ---- walking a tag: every entry in the tag's order, deleted records
  // included; fn returns false to stop. The read lock is let go every few
  // thousand entries, so a long walk does not hold writers up.
  void walk(int tag, const std::function<bool(std::uint32_t recno, const unsigned char* key)>& fn);

  // Whether entries of the tag are checked against their records.
  bool checksKeys(int tag) const { return checks_[static_cast<std::size_t>(tag)].active(); }

  // For tests: pages read from the index file so far.
  std::uint64_t indexPageReads() const { return cdx_ ? cdx_->pageReads() : 0; }
  std::uint64_t indexLockedScopes() const { return cdx_ ? cdx_->lockedScopes() : 0; }

 private:
  void loadTags();
  void goEdge(bool top);
  bool acceptable(const CdxCursor& c);
  bool counted(std::uint32_t recno);
  void calibrateChecks();
  bool settle(CdxCursor& c, bool forward);
  void stepLogical(CdxCursor& c, bool forward);
  void relocate(CdxCursor& c, bool forward);
  void standOn(std::uint32_t recno, const unsigned char* key);
  void standAtEnd(std::uint32_t count);
  void naturalSkip(long count);
  void indexSkip(long count);
  CdxTag& activeTag() { return *tags_[static_cast<std::size_t>(order_)]; }

  std::unique_ptr<DbfFile> dbf_;
  std::unique_ptr<CdxFile> cdx_;
  std::unique_ptr<MemoFile> memo_;
  std::vector<std::unique_ptr<CdxTag>> tags_;
  std::vector<std::unique_ptr<CdxCursor>> cursors_;  // one per tag, reused
  std::vector<KeyCheck> checks_;                     // one per tag
  int order_ = -1;

  // The header's record count as last read. Records are only ever added
  // while the table is shared (removing them needs exclusive use), so an
  // entry naming a record within it needs no new look at the header.
  mutable std::uint32_t knownCount_ = 0;
  std::uint32_t recno_ = 0;
  bool eof_ = true;
  bool bof_ = false;
  bool found_ = false;
  std::string record_;   // the current record's bytes (blanks at the end)
  std::string scratch_;  // a candidate record being looked at
  std::string key_;      // the current entry's key in the active order
  bool keyKnown_ = false;
};

}  // namespace kit::table
