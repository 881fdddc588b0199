// One tag of a CDX and a cursor over its entries in key order.
//
// A cursor lives inside one CdxFile::ReadScope: between scopes the index may
// change, so callers keep the key and record number of where they stood and
// find it again (seekEntry) in the next scope.
#pragma once

#include <cstdint>
#include <string>

#include "platform/table/CdxFile.h"
#include "platform/table/CdxPage.h"
#include "platform/table/IndexKey.h"

namespace kit::table {

class CdxTag {
 public:
  CdxTag(CdxFile& file, std::string name, std::uint32_t headerOffset, CdxTagHeader header,
         KeyFormat format);

  const std::string& name() const { return name_; }
  const CdxTagHeader& header() const { return header_; }
  const KeyFormat& format() const { return format_; }
  KeyShape shape() const { return KeyShape{format_.length, format_.fill()}; }
  bool descending() const { return header_.descending; }
  bool unique() const { return (header_.options & kCdxUnique) != 0; }
  CdxFile& file() const { return file_; }
  // The current root page, read from the tag's header (inside a scope).
  std::uint32_t root() const;

 private:
  CdxFile& file_;
  std::string name_;
  std::uint32_t headerOffset_;
  CdxTagHeader header_;
  KeyFormat format_;
};

// A position on one entry of a tag, in the stored (ascending) order.
class CdxCursor {
 public:
  explicit CdxCursor(const CdxTag& tag);
  CdxCursor(const CdxCursor&) = delete;
  CdxCursor& operator=(const CdxCursor&) = delete;

  // Each positions the cursor (valid() false when there is no such entry)
  // and raises EG_CORRUPTION on an inconsistent page.
  void first();
  void last();
  // The first entry whose leading key bytes (as many as n) compare at or
  // above `key` (strictly above when `after`).
  void seek(const unsigned char* key, std::size_t n, bool after);
  // The first entry at or above (key, recno) in key and then record order.
  void seekEntry(const unsigned char* key, std::uint32_t recno);
  // Steps; false (and not valid) when stepping off either end.
  bool next();
  bool prev();

  bool valid() const { return valid_; }
  const unsigned char* key() const { return leaf_.key(index_); }
  std::uint32_t recno() const { return leaf_.recno(index_); }
  const CdxTag& tag() const { return tag_; }

  // Starts a new operation's allowance of page visits: no operation visits
  // more pages than the file holds, so a loop in the page chains ends.
  void resetBudget();

 private:
  void descend(const KeyTarget& target);
  CdxNode& load(std::uint32_t offset, bool whole = false);
  void moveRight();
  void moveLeft();

  const CdxTag& tag_;
  CdxNode leaf_;
  CdxNode branch_;
  int index_ = 0;
  bool valid_ = false;
  std::string boundary_;  // the last key seen before moving to a sibling
  std::uint64_t budget_ = 0;
};

}  // namespace kit::table
