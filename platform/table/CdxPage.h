// CDX compound index pages, decoded from bytes (no file access here). The
// layout itself is CdxFormat.h's; see FORMAT.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/table/ByteOrder.h"
#include "platform/table/CdxFormat.h"

namespace kit::table {

struct CdxTagHeader {
  std::uint32_t root = kNoPage;
  std::uint32_t freeList = kNoPage;
  std::uint32_t counter = 0;  // the writer's update counter
  std::uint16_t keyLength = 0;
  std::uint8_t options = 0;
  bool descending = false;
  std::string keyExpression;
  std::string forExpression;
};

// Whether `page` can be a node's offset in a file of `fileSize` bytes.
bool validPagePointer(std::uint32_t page, std::uint64_t fileSize);

// Decodes the 1024 bytes of a tag header found at `offset`. Raises
// EG_CORRUPTION.
CdxTagHeader parseCdxTagHeader(const unsigned char* bytes, std::uint32_t offset,
                               std::uint64_t fileSize, const std::string& file);

// Encodes a tag header into kCdxHeaderSize bytes, as parseCdxTagHeader
// reads it: the fields of `h`, the signature, and the expression pool (the
// key expression and its NUL, then the FOR expression and its NUL); every
// other byte zero. The two expressions with their NULs must fit the pool.
void encodeCdxTagHeader(const CdxTagHeader& h, unsigned char* out);

// The root pointer of a tag header (its first 4 bytes), checked.
std::uint32_t cdxRootOf(const unsigned char* headerPage, std::uint32_t offset,
                        std::uint64_t fileSize, const std::string& file);

// How a tag's keys are laid out: length and the byte that fills trailing
// positions a leaf does not store (blank for character keys, 0 otherwise).
struct KeyShape {
  std::uint16_t length = 0;
  unsigned char fill = ' ';
};

// What a search in a tag looks for: the first entry whose key, over its
// first `length` bytes, is not below `key` (is above it, when `after`); among
// keys equal to it, the first whose record number is not below `recno`
// (when not 0).
struct KeyTarget {
  const unsigned char* key = nullptr;
  std::size_t length = 0;
  bool after = false;
  std::uint32_t recno = 0;
};

// Whether an entry comes before what the target looks for.
bool entryBelow(const unsigned char* key, std::uint32_t recno, const KeyTarget& target);

// One node page, decoded: keys in full, their record numbers and, in a
// branch, the child page of each key (each branch key is the greatest key of
// its child). The node keeps its own copy of the page. A branch is read in
// place (its entries have a fixed size). Leaf keys are compressed, each
// built on the one before: they are unpacked in order into buffers kept
// between decodes (a node reused for every page of a walk allocates only
// once), all at once or, for a lazy decode, only as far as asked.
class CdxNode {
 public:
  // Decodes the page found at `offset`. Checks every count, pointer and
  // length against the page and the file, and that keys ascend; a page whose
  // same bytes passed those checks before (`checkedBefore`, in a file of the
  // same size) is not checked entry by entry again. A lazy decode of a leaf
  // unpacks no entry yet (see decodeThrough). Raises EG_CORRUPTION.
  void decode(const unsigned char* page, std::uint32_t offset, const KeyShape& shape,
              std::uint64_t fileSize, const std::string& file, bool checkedBefore = false,
              bool lazy = false);
  // Unpacks a leaf's entries up to entry i (below count()), checking them.
  // Raises EG_CORRUPTION.
  void decodeThrough(int i) {
    if (i >= decoded_) unpack(i);
  }
  // Entries that may be read: all of a branch, the unpacked ones of a leaf.
  int decoded() const { return decoded_; }
  // In a leaf: the first entry not below the target (count() when none),
  // unpacking as far as that entry only.
  int scanLeaf(const KeyTarget& target);

  std::uint32_t offset() const { return offset_; }
  bool leaf() const { return leaf_; }
  bool root() const { return root_; }
  int count() const { return count_; }
  std::uint32_t left() const { return left_; }
  std::uint32_t right() const { return right_; }
  const unsigned char* key(int i) const {
    return leaf_ ? keys_.data() + static_cast<std::size_t>(i) * keyLength_ : branchEntry(i);
  }
  std::uint16_t keyLength() const { return keyLength_; }
  std::uint32_t recno(int i) const {
    return leaf_ ? recnos_[static_cast<std::size_t>(i)] : be32(branchEntry(i) + keyLength_ + kCdxBranchRecnoAfterKey);
  }
  // Branches only.
  std::uint32_t child(int i) const { return be32(branchEntry(i) + keyLength_ + kCdxBranchChildAfterKey); }

 private:
  const unsigned char* branchEntry(int i) const {
    return page_ + kCdxBranchEntriesAt + static_cast<std::size_t>(i) * cdxBranchEntrySize(keyLength_);
  }
  void startLeaf(const KeyShape& shape);
  void unpack(int through);
  void unpackEntry(int i);
  void decodeBranch(std::uint64_t fileSize);

  std::uint32_t offset_ = kNoPage;
  bool leaf_ = false;
  bool root_ = false;
  int count_ = 0;
  int decoded_ = 0;
  std::uint32_t left_ = kNoPage;
  std::uint32_t right_ = kNoPage;
  std::uint16_t keyLength_ = 0;
  bool checkedBefore_ = false;
  const std::string* file_ = nullptr;  // for error texts
  // A leaf's entry layout, and where the next key's bytes end.
  std::uint32_t recMask_ = 0;
  unsigned dupMask_ = 0, trailMask_ = 0, recBits_ = 0, dupBits_ = 0, width_ = 0;
  std::uint64_t infoMask_ = 0;
  unsigned char fill_[16] = {};
  std::size_t infoEnd_ = 0;
  std::size_t pos_ = 0;
  std::vector<unsigned char> keys_;
  std::vector<std::uint32_t> recnos_;
  std::vector<std::uint16_t> dups_;  // leading bytes each key shares with the one before
  // The page, and room for reading an entry's packed numbers 8 bytes at a
  // time near its end.
  static constexpr std::size_t kPageSlack = sizeof(std::uint64_t);
  unsigned char page_[kCdxPageSize + kPageSlack] = {};
};

}  // namespace kit::table
