#include "CdxPage.h"

#include <algorithm>
#include <cstring>

#include "TableError.h"

namespace kit::table {

namespace {

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

std::string at(std::uint32_t offset) { return "page " + std::to_string(offset) + ": "; }

// A NUL-ended text inside [from, from+max) of the header.
std::string cString(const unsigned char* from, std::size_t max) {
  std::size_t n = 0;
  while (n < max && from[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(from), n);
}

}  // namespace

bool validPagePointer(std::uint32_t page, std::uint64_t fileSize) {
  return page != kNoPage && page % kCdxPageSize == 0 && page >= kCdxPageSize &&
         static_cast<std::uint64_t>(page) + kCdxPageSize <= fileSize;
}

std::uint32_t cdxRootOf(const unsigned char* headerPage, std::uint32_t offset, std::uint64_t fileSize,
                        const std::string& file) {
  const std::uint32_t root = le32(headerPage);
  if (!validPagePointer(root, fileSize) || root == offset || root == offset + kCdxPageSize)
    failCorrupt(file, at(offset) + "root pointer " + std::to_string(root) + " outside the file");
  return root;
}

CdxTagHeader parseCdxTagHeader(const unsigned char* b, std::uint32_t offset, std::uint64_t fileSize,
                               const std::string& file) {
  CdxTagHeader h;
  h.root = cdxRootOf(b, offset, fileSize, file);
  h.freeList = le32(b + 4);
  h.keyLength = le16(b + 12);
  h.options = b[14];
  if (h.keyLength == 0 || h.keyLength > kMaxKeyLength)
    failCorrupt(file, at(offset) + "key length " + std::to_string(h.keyLength));
  h.descending = le16(b + 502) != 0;
  const std::uint16_t forLength = le16(b + 506);
  std::uint16_t keyPool = le16(b + 510);
  if (keyPool > 512) keyPool = 512;
  h.keyExpression = cString(b + 512, keyPool ? keyPool : 512);
  if (forLength > 0 && keyPool < 512)
    h.forExpression = cString(b + 512 + keyPool, std::min<std::size_t>(forLength, 512u - keyPool));
  return h;
}

void CdxNode::decode(const unsigned char* page, std::uint32_t offset, const KeyShape& shape,
                     std::uint64_t fileSize, const std::string& file, bool orderChecked) {
  offset_ = offset;
  keyLength_ = shape.length;
  const std::uint16_t attr = le16(page);
  // Bit 0x04 marks the nodes of Visual FoxPro candidate tags.
  if (attr > 7) failCorrupt(file, at(offset) + "node type " + std::to_string(attr));
  root_ = (attr & 1) != 0;
  leaf_ = (attr & 2) != 0;
  count_ = le16(page + 2);
  left_ = le32(page + 4);
  right_ = le32(page + 8);
  for (const std::uint32_t sibling : {left_, right_})
    if (sibling != kNoPage && (!validPagePointer(sibling, fileSize) || sibling == offset))
      failCorrupt(file, at(offset) + "sibling pointer " + std::to_string(sibling) + " outside the file");
  if (leaf_)
    decodeLeaf(page, shape, file, orderChecked);
  else
    decodeBranch(page, fileSize, file, orderChecked);
}

// Leaf layout: bytes 12-13 free space, 14-17 record-number mask, 18
// duplicate-count mask, 19 trailing-count mask, 20-22 the bit widths of the
// three, 23 the bytes of one entry's packed numbers. From byte 24 the packed
// numbers of each key follow one another; the key bytes themselves are stored
// from the end of the page backwards, each key without its leading bytes
// shared with the key before (duplicate count) and without its trailing
// fill bytes (trailing count).
void CdxNode::decodeLeaf(const unsigned char* page, const KeyShape& shape, const std::string& file,
                         bool orderChecked) {
  const std::uint32_t recMask = le32(page + 14);
  const unsigned dupMask = page[18];
  const unsigned trailMask = page[19];
  const unsigned recBits = page[20];
  const unsigned dupBits = page[21];
  const unsigned trailBits = page[22];
  const unsigned width = page[23];
  if (count_ > 0 &&
      (width < 1 || width > 8 || recBits > 32 || dupBits > 16 || trailBits > 16 ||
       recBits + dupBits + trailBits > width * 8 || recMask == 0))
    failCorrupt(file, at(offset_) + "leaf entry layout");
  const std::size_t infoEnd = 24 + static_cast<std::size_t>(count_) * width;
  if (infoEnd > kCdxPageSize)
    failCorrupt(file, at(offset_) + "key count " + std::to_string(count_) + " out of range");

  const std::size_t kl = keyLength_;
  keys_.resize(static_cast<std::size_t>(count_) * kl);
  recnos_.resize(static_cast<std::size_t>(count_));
  children_.clear();
  std::size_t pos = kCdxPageSize;
  unsigned char* out = keys_.data();
  for (int i = 0; i < count_; ++i) {
    const unsigned char* info = page + 24 + static_cast<std::size_t>(i) * width;
    std::uint64_t packed = 0;
    for (unsigned k = width; k-- > 0;) packed = (packed << 8) | info[k];
    const auto recno = static_cast<std::uint32_t>(packed & recMask);
    const auto dup = static_cast<std::size_t>((packed >> recBits) & dupMask);
    const auto trail = static_cast<std::size_t>((packed >> (recBits + dupBits)) & trailMask);
    if (dup + trail > kl || (i == 0 && dup > 0) || recno == 0)
      failCorrupt(file, at(offset_) + "leaf entry " + std::to_string(i + 1));
    const std::size_t stored = kl - dup - trail;
    if (pos < infoEnd + stored)
      failCorrupt(file, at(offset_) + "keys overlap the entry table");
    pos -= stored;
    if (dup) std::memcpy(out, out - kl, dup);
    std::memcpy(out + dup, page + pos, stored);
    std::memset(out + dup + stored, shape.fill, trail);
    if (!orderChecked && i > 0 && std::memcmp(out - kl, out, kl) > 0)
      failCorrupt(file, at(offset_) + "keys out of order");
    recnos_[static_cast<std::size_t>(i)] = recno;
    out += kl;
  }
}

// Branch layout: from byte 12, each entry is the key, the record number and
// the child page, both numbers big-endian.
void CdxNode::decodeBranch(const unsigned char* page, std::uint64_t fileSize, const std::string& file,
                           bool orderChecked) {
  const std::size_t kl = keyLength_;
  const std::size_t entry = kl + 8;
  if (count_ < 1 || 12 + static_cast<std::size_t>(count_) * entry > kCdxPageSize)
    failCorrupt(file, at(offset_) + "key count " + std::to_string(count_) + " out of range");
  keys_.resize(static_cast<std::size_t>(count_) * kl);
  recnos_.resize(static_cast<std::size_t>(count_));
  children_.resize(static_cast<std::size_t>(count_));
  for (int i = 0; i < count_; ++i) {
    const unsigned char* e = page + 12 + static_cast<std::size_t>(i) * entry;
    unsigned char* k = keys_.data() + static_cast<std::size_t>(i) * kl;
    std::memcpy(k, e, kl);
    if (!orderChecked && i > 0 && std::memcmp(k - kl, k, kl) > 0)
      failCorrupt(file, at(offset_) + "keys out of order");
    recnos_[static_cast<std::size_t>(i)] = be32(e + kl);
    const std::uint32_t child = be32(e + kl + 4);
    if (!validPagePointer(child, fileSize) || child == offset_)
      failCorrupt(file, at(offset_) + "child pointer " + std::to_string(child) + " outside the file");
    children_[static_cast<std::size_t>(i)] = child;
  }
}

}  // namespace kit::table
