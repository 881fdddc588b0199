// The nodes of a compact (CDX) B-tree, written in the layout the engine
// reads them with (platform/table/CdxFormat.h).
//
// Leaf (exterior) node: attributes, key count, left and right siblings, free
// space, then the packing of its entries: record-number mask, duplicate- and
// trailing-count masks, their bit widths and the bytes per entry. Entries
// follow (record number, duplicate count and trailing count in one
// little-endian integer); the key bytes that remain after dropping the
// prefix shared with the previous key and the trailing pad bytes are stored
// from the end of the node backwards.
// Interior node: attributes, key count, siblings, then entries of the full
// key, the record number and the child's offset (both big-endian); each
// entry names the last key of its child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/table/CdxFormat.h"

namespace dbfw {

inline constexpr int kMinEntryBytes = 3;

struct LeafPacking {
  int recBits;
  int countBits;  // for both the duplicate and the trailing count
  int bytes;
};

// The narrowest packing (at least kMinEntryBytes, as the xBase programs write) that
// holds record numbers up to maxRecno and counts up to keyLength.
LeafPacking leafPackingFor(int keyLength, std::uint32_t maxRecno);

// Gathers the entries of one leaf, in key order.
class LeafPacker {
 public:
  LeafPacker(int keyLength, unsigned char padByte);

  // Adds the entry when it fits; false (nothing added) when the node is full.
  bool tryAdd(const unsigned char* key, std::uint32_t recno);
  int count() const { return static_cast<int>(entries_.size()); }
  const unsigned char* lastKey() const { return last_.data(); }
  std::uint32_t lastRecno() const { return entries_.empty() ? 0 : entries_.back().recno; }
  // Writes the node into node[0, kCdxPageSize).
  void write(unsigned char* node, std::uint16_t attr, std::uint32_t left, std::uint32_t right) const;
  void clear();

 private:
  struct Entry {
    std::uint32_t recno;
    int dup;
    int trail;
  };
  int keyLength_;
  unsigned char pad_;
  std::vector<Entry> entries_;
  std::string stored_;  // the stored key bytes, in entry order
  std::vector<unsigned char> last_;
  std::uint32_t maxRecno_ = 0;
};

struct InteriorEntry {
  const unsigned char* key;  // keyLength bytes
  std::uint32_t recno;
  std::uint32_t child;
};

// Entries per interior node for a key length.
int interiorCapacity(int keyLength);
void writeInteriorNode(unsigned char* node, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
                       int keyLength, const InteriorEntry* entries, int count);

}  // namespace dbfw
