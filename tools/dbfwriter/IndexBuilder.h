// Builds a compound index (CDX) from the records of a table: for each tag
// the keys are gathered, sorted and written bottom-up as a B-tree of packed
// leaves and interior nodes; the tag directory is itself such a tree, keyed
// by tag name, whose record numbers are the offsets of the tag headers.
//
// File layout, as the xBase programs write it: the directory's header and
// its leaf right after it, then each tag's header followed by its leaves and
// interior nodes, the root last. Headers and nodes are encoded in the
// engine's layout (platform/table/CdxFormat.h, CdxPage.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dbfwriter/DbfTypes.h"
#include "tools/dbfwriter/FileIo.h"
#include "tools/dbfwriter/KeyExpression.h"

namespace dbfw {

// Calls visit(record, recno) for every record, in record order.
using RecordVisitor = std::function<void(const char* record, std::uint32_t recno)>;
using RecordScanner = std::function<void(const RecordVisitor& visit)>;

class IndexBuilder {
 public:
  // Checks and compiles the tags; raises kit::Error on a bad tag.
  IndexBuilder(std::vector<TagDef> tags, const std::vector<FieldLayout>& fields);

  // The whole compound index file for the records that scan visits; every
  // header carries the update counter.
  std::vector<unsigned char> build(const RecordScanner& scan, std::uint32_t counter) const;

  // Builds the index, then replaces the contents of `index` with it under
  // the index byte lock, so other writers and locking readers wait only for
  // the write itself.
  void write(File& index, const RecordScanner& scan, std::uint32_t counter) const;

 private:
  struct Tag {
    TagDef def;
    KeyExpression key;
    ForCondition condition;
  };
  std::vector<Tag> tags_;
};

// Appends the nodes of one B-tree, placed from `base` on, to image; keys are
// keyLength bytes, already sorted. Answers the root's offset.
std::uint32_t appendTree(std::vector<unsigned char>& image, std::uint32_t base, int keyLength,
                         unsigned char padByte, std::size_t count,
                         const std::function<const unsigned char*(std::size_t)>& keyAt,
                         const std::function<std::uint32_t(std::size_t)>& recnoAt);

}  // namespace dbfw
