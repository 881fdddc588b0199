#include "tools/dbfwriter/CdxNodes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/table/ByteOrder.h"

namespace dbfw {

using kit::table::putLe16;
using kit::table::putLe32;
using kit::table::putBe32;
namespace cdx = kit::table;

namespace {

void putNodeHead(unsigned char* node, std::uint16_t attr, int count, std::uint32_t left, std::uint32_t right) {
  putLe16(node + cdx::kCdxAttrAt, attr);
  putLe16(node + cdx::kCdxCountAt, static_cast<std::uint32_t>(count));
  putLe32(node + cdx::kCdxLeftAt, left);
  putLe32(node + cdx::kCdxRightAt, right);
}

}  // namespace

LeafPacking leafPackingFor(int keyLength, std::uint32_t maxRecno) {
  LeafPacking p{};
  p.countBits = std::bit_width(static_cast<unsigned>(keyLength));
  const int need = std::bit_width(maxRecno);
  p.bytes = kMinEntryBytes;
  while (p.bytes * 8 - 2 * p.countBits < need) ++p.bytes;
  p.recBits = p.bytes * 8 - 2 * p.countBits;
  if (p.recBits > 32) p.recBits = 32;
  return p;
}

LeafPacker::LeafPacker(int keyLength, unsigned char padByte)
    : keyLength_(keyLength), pad_(padByte), last_(static_cast<std::size_t>(keyLength), padByte) {}

bool LeafPacker::tryAdd(const unsigned char* key, std::uint32_t recno) {
  int trail = 0;
  while (trail < keyLength_ && key[keyLength_ - 1 - trail] == pad_) ++trail;
  int dup = 0;
  if (!entries_.empty()) {
    // Shared bytes count only up to the stored part of both keys: a reader
    // that keeps the previous key without its padding still decodes it.
    const int limit = keyLength_ - std::max(trail, entries_.back().trail);
    while (dup < limit && key[dup] == last_[static_cast<std::size_t>(dup)]) ++dup;
  }
  const int storedLen = keyLength_ - dup - trail;
  const std::uint32_t maxRec = recno > maxRecno_ ? recno : maxRecno_;
  const LeafPacking p = leafPackingFor(keyLength_, maxRec);
  const std::size_t need = (entries_.size() + 1) * static_cast<std::size_t>(p.bytes) + stored_.size() +
                           static_cast<std::size_t>(storedLen);
  if (!entries_.empty() && need > cdx::kCdxLeafSpace) return false;
  entries_.push_back(Entry{recno, dup, trail});
  stored_.append(reinterpret_cast<const char*>(key) + dup, static_cast<std::size_t>(storedLen));
  std::memcpy(last_.data(), key, static_cast<std::size_t>(keyLength_));
  maxRecno_ = maxRec;
  return true;
}

void LeafPacker::clear() {
  entries_.clear();
  stored_.clear();
  maxRecno_ = 0;
}

void LeafPacker::write(unsigned char* node, std::uint16_t attr, std::uint32_t left, std::uint32_t right) const {
  std::memset(node, 0, cdx::kCdxPageSize);
  const LeafPacking p = leafPackingFor(keyLength_, maxRecno_);
  putNodeHead(node, attr, count(), left, right);
  const std::size_t used = entries_.size() * static_cast<std::size_t>(p.bytes) + stored_.size();
  putLe16(node + cdx::kCdxFreeSpaceAt, static_cast<std::uint32_t>(cdx::kCdxLeafSpace - used));
  const std::uint32_t recMask = p.recBits >= 32 ? 0xFFFFFFFFu : (1u << p.recBits) - 1;
  const auto countMask = static_cast<unsigned char>((1u << p.countBits) - 1);
  putLe32(node + cdx::kCdxRecMaskAt, recMask);
  node[cdx::kCdxDupMaskAt] = countMask;
  node[cdx::kCdxTrailMaskAt] = countMask;
  node[cdx::kCdxRecBitsAt] = static_cast<unsigned char>(p.recBits);
  node[cdx::kCdxDupBitsAt] = static_cast<unsigned char>(p.countBits);
  node[cdx::kCdxTrailBitsAt] = static_cast<unsigned char>(p.countBits);
  node[cdx::kCdxEntryBytesAt] = static_cast<unsigned char>(p.bytes);
  unsigned char* info = node + cdx::kCdxLeafEntriesAt;
  auto keyEnd = static_cast<int>(cdx::kCdxPageSize);
  std::size_t from = 0;
  for (const Entry& e : entries_) {
    const std::uint64_t v = std::uint64_t{e.recno} | (std::uint64_t(e.dup) << p.recBits) |
                            (std::uint64_t(e.trail) << (p.recBits + p.countBits));
    for (int b = 0; b < p.bytes; ++b) info[b] = static_cast<unsigned char>(v >> (8 * b));
    info += p.bytes;
    const int len = keyLength_ - e.dup - e.trail;
    keyEnd -= len;
    std::memcpy(node + keyEnd, stored_.data() + from, static_cast<std::size_t>(len));
    from += static_cast<std::size_t>(len);
  }
}

int interiorCapacity(int keyLength) {
  return static_cast<int>(cdx::kCdxBranchSpace / cdx::cdxBranchEntrySize(static_cast<std::size_t>(keyLength)));
}

void writeInteriorNode(unsigned char* node, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
                       int keyLength, const InteriorEntry* entries, int count) {
  std::memset(node, 0, cdx::kCdxPageSize);
  putNodeHead(node, attr, count, left, right);
  const auto kl = static_cast<std::size_t>(keyLength);
  unsigned char* p = node + cdx::kCdxBranchEntriesAt;
  for (int i = 0; i < count; ++i) {
    std::memcpy(p, entries[i].key, kl);
    putBe32(p + kl + cdx::kCdxBranchRecnoAfterKey, entries[i].recno);
    putBe32(p + kl + cdx::kCdxBranchChildAfterKey, entries[i].child);
    p += cdx::cdxBranchEntrySize(kl);
  }
}

}  // namespace dbfw

