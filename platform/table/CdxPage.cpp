#include "platform/table/CdxPage.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/table/ByteOrder.h"
#include "platform/table/TableError.h"

namespace kit::table {

namespace {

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
  const std::uint32_t root = le32(headerPage + kCdxRootAt);
  if (!validPagePointer(root, fileSize) || root == offset || root == offset + kCdxPageSize)
    failCorrupt(file, at(offset) + "root pointer " + std::to_string(root) + " outside the file");
  return root;
}

CdxTagHeader parseCdxTagHeader(const unsigned char* b, std::uint32_t offset, std::uint64_t fileSize,
                               const std::string& file) {
  CdxTagHeader h;
  h.root = cdxRootOf(b, offset, fileSize, file);
  h.freeList = le32(b + kCdxFreeListAt);
  h.counter = le32(b + kCdxCounterAt);
  h.keyLength = le16(b + kCdxKeyLengthAt);
  h.options = b[kCdxOptionsAt];
  if (h.keyLength == 0 || h.keyLength > kMaxKeyLength)
    failCorrupt(file, at(offset) + "key length " + std::to_string(h.keyLength));
  h.descending = le16(b + kCdxDescendingAt) != 0;
  // The pool: the key expression first, the FOR expression right after it.
  const std::uint16_t forLength = le16(b + kCdxForLengthAt);
  std::size_t keyPool = le16(b + kCdxKeyExprLengthAt);
  if (keyPool > kCdxExpressionPool) keyPool = kCdxExpressionPool;
  const unsigned char* pool = b + kCdxExpressionsAt;
  h.keyExpression = cString(pool, keyPool ? keyPool : kCdxExpressionPool);
  if (forLength > 0 && keyPool < kCdxExpressionPool)
    h.forExpression = cString(pool + keyPool, std::min<std::size_t>(forLength, kCdxExpressionPool - keyPool));
  return h;
}

void encodeCdxTagHeader(const CdxTagHeader& h, unsigned char* out) {
  std::memset(out, 0, kCdxHeaderSize);
  putLe32(out + kCdxRootAt, h.root);
  putLe32(out + kCdxFreeListAt, h.freeList);
  putLe32(out + kCdxCounterAt, h.counter);
  putLe16(out + kCdxKeyLengthAt, h.keyLength);
  out[kCdxOptionsAt] = h.options;
  out[kCdxSignatureAt] = kCdxSignature;
  putLe16(out + kCdxDescendingAt, h.descending ? 1 : 0);
  const auto keyLen = static_cast<std::uint32_t>(h.keyExpression.size() + 1);
  const auto forLen = static_cast<std::uint32_t>(h.forExpression.size() + 1);
  if (keyLen + forLen > kCdxExpressionPool)
    failWrite("tag expressions longer than " + std::to_string(kCdxExpressionPool - 2) + " characters",
              h.keyExpression, EG_ARG);
  putLe16(out + kCdxKeyStartAt, 0);
  putLe16(out + kCdxKeyExprLengthAt, keyLen);
  putLe16(out + kCdxForStartAt, keyLen);
  putLe16(out + kCdxForLengthAt, forLen);
  unsigned char* pool = out + kCdxExpressionsAt;
  std::memcpy(pool, h.keyExpression.data(), h.keyExpression.size());
  std::memcpy(pool + keyLen, h.forExpression.data(), h.forExpression.size());
}

void CdxNode::decode(const unsigned char* page, std::uint32_t offset, const KeyShape& shape,
                     std::uint64_t fileSize, const std::string& file, bool checkedBefore, bool lazy) {
  offset_ = offset;
  keyLength_ = shape.length;
  file_ = &file;
  checkedBefore_ = checkedBefore;
  decoded_ = 0;
  const std::uint16_t attr = le16(page + kCdxAttrAt);
  if ((attr & ~kCdxAttrMask) != 0) failCorrupt(file, at(offset) + "node type " + std::to_string(attr));
  root_ = (attr & kCdxRoot) != 0;
  leaf_ = (attr & kCdxLeaf) != 0;
  count_ = le16(page + kCdxCountAt);
  left_ = le32(page + kCdxLeftAt);
  right_ = le32(page + kCdxRightAt);
  for (const std::uint32_t sibling : {left_, right_})
    if (sibling != kNoPage && (!validPagePointer(sibling, fileSize) || sibling == offset))
      failCorrupt(file, at(offset) + "sibling pointer " + std::to_string(sibling) + " outside the file");
  std::memcpy(page_, page, kCdxPageSize);
  if (!leaf_) {
    decodeBranch(fileSize);
    return;
  }
  startLeaf(shape);
  if (!lazy && count_ > 0) unpack(count_ - 1);
}

// Leaf layout (CdxFormat.h): the masks and bit widths of the three packed
// numbers and the bytes of one entry's packing, then the packed numbers of
// each key one after another; the key bytes themselves are stored from the
// end of the page backwards, each key without its leading bytes shared with
// the key before (duplicate count) and without its trailing fill bytes
// (trailing count).
void CdxNode::startLeaf(const KeyShape& shape) {
  recMask_ = le32(page_ + kCdxRecMaskAt);
  dupMask_ = page_[kCdxDupMaskAt];
  trailMask_ = page_[kCdxTrailMaskAt];
  recBits_ = page_[kCdxRecBitsAt];
  dupBits_ = page_[kCdxDupBitsAt];
  const unsigned trailBits = page_[kCdxTrailBitsAt];
  width_ = page_[kCdxEntryBytesAt];
  if (count_ > 0 &&
      (width_ < 1 || width_ > 8 || recBits_ > 32 || dupBits_ > 16 || trailBits > 16 ||
       recBits_ + dupBits_ + trailBits > width_ * 8 || recMask_ == 0))
    failCorrupt(*file_, at(offset_) + "leaf entry layout");
  infoEnd_ = kCdxLeafEntriesAt + static_cast<std::size_t>(count_) * width_;
  if (infoEnd_ > kCdxPageSize)
    failCorrupt(*file_, at(offset_) + "key count " + std::to_string(count_) + " out of range");
  std::memset(fill_, shape.fill, sizeof fill_);
  infoMask_ = width_ >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width_)) - 1;
  pos_ = kCdxPageSize;
  // Keys are put together 16 bytes at a time (moves the compiler makes
  // inline, where short calls to memcpy cost more than the copying); the
  // last chunk may spill past the key, so the buffer has room for it.
  keys_.resize(static_cast<std::size_t>(count_) * keyLength_ + 16);
  recnos_.resize(static_cast<std::size_t>(count_));
  dups_.resize(static_cast<std::size_t>(count_));
}

void CdxNode::unpack(int through) {
  for (int i = decoded_; i <= through; ++i) unpackEntry(i);
}

// Entry i, the ones before it unpacked.
inline void CdxNode::unpackEntry(int i) {
  constexpr std::size_t kChunk = 16;
  const std::size_t kl = keyLength_;
  unsigned char* out = keys_.data() + static_cast<std::size_t>(i) * kl;
  std::uint64_t packed;
  std::memcpy(&packed, page_ + kCdxLeafEntriesAt + static_cast<std::size_t>(i) * width_, sizeof packed);
  if constexpr (std::endian::native == std::endian::big) packed = __builtin_bswap64(packed);
  packed &= infoMask_;
  const auto recno = static_cast<std::uint32_t>(packed & recMask_);
  const auto dup = static_cast<std::size_t>((packed >> recBits_) & dupMask_);
  const auto trail = static_cast<std::size_t>((packed >> (recBits_ + dupBits_)) & trailMask_);
  if (dup + trail > kl || (i == 0 && dup > 0) || recno == 0)
    failCorrupt(*file_, at(offset_) + "leaf entry " + std::to_string(i + 1));
  const std::size_t stored = kl - dup - trail;
  if (pos_ < infoEnd_ + stored) failCorrupt(*file_, at(offset_) + "keys overlap the entry table");
  pos_ -= stored;
  // Keys are put together 16 bytes at a time (moves the compiler makes
  // inline); a chunk may spill past the key into room kept for it.
  // The shared beginning comes from the key before.
  for (std::size_t j = 0; j < dup; j += kChunk) std::memmove(out + j, out - kl + j, kChunk);
  // The stored bytes; whole chunks only while they stay inside the page.
  const unsigned char* from = page_ + pos_;
  if (pos_ + ((stored + kChunk - 1) & ~(kChunk - 1)) <= kCdxPageSize + kPageSlack) {
    for (std::size_t j = 0; j < stored; j += kChunk) std::memcpy(out + dup + j, from + j, kChunk);
  } else {
    std::memcpy(out + dup, from, stored);
  }
  for (std::size_t j = dup + stored; j < kl; j += kChunk) std::memcpy(out + j, fill_, kChunk);
  if (!checkedBefore_ && i > 0) {
    // Equal up to dup by construction; the first difference after it
    // decides (in practice the very next byte).
    const unsigned char* prev = out - kl;
    std::size_t j = dup;
    while (j < kl && prev[j] == out[j]) ++j;
    if (j < kl && prev[j] > out[j]) failCorrupt(*file_, at(offset_) + "keys out of order");
  }
  recnos_[static_cast<std::size_t>(i)] = recno;
  dups_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(dup);
  decoded_ = i + 1;
}

// Along the keys in order, knowing how many leading bytes the key before
// shares with the target (m): a key that shares more than m with the key
// before compares with the target as that key did; otherwise it equals the
// target up to its own shared count and is compared from there. Keys ascend,
// so the scan stops at the first one not below the target.
int CdxNode::scanLeaf(const KeyTarget& t) {
  const std::size_t len = std::min<std::size_t>(t.length, keyLength_);
  std::size_t m = 0;
  int cmp = 0;
  for (int i = 0; i < count_; ++i) {
    if (i >= decoded_) unpackEntry(i);
    const std::size_t d = std::min<std::size_t>(dups_[static_cast<std::size_t>(i)], len);
    if (i == 0 || d <= m) {
      const unsigned char* k = keys_.data() + static_cast<std::size_t>(i) * keyLength_;
      std::size_t j = i == 0 ? 0 : d;
      while (j < len && k[j] == t.key[j]) ++j;
      m = j;
      cmp = j == len ? 0 : (k[j] < t.key[j] ? -1 : 1);
    }
    const bool below = cmp < 0 || (cmp == 0 && (t.after || recnos_[static_cast<std::size_t>(i)] < t.recno));
    if (!below) return i;
  }
  return count_;
}

bool entryBelow(const unsigned char* key, std::uint32_t recno, const KeyTarget& t) {
  const int c = t.length ? std::memcmp(key, t.key, t.length) : 0;
  return c < 0 || (c == 0 && (t.after || recno < t.recno));
}

// Branch layout (CdxFormat.h): after the node head, each entry is the key,
// the record number and the child page, both numbers big-endian.
void CdxNode::decodeBranch(std::uint64_t fileSize) {
  const std::size_t kl = keyLength_;
  const std::size_t entry = cdxBranchEntrySize(kl);
  if (count_ < 1 || static_cast<std::size_t>(count_) * entry > kCdxBranchSpace)
    failCorrupt(*file_, at(offset_) + "key count " + std::to_string(count_) + " out of range");
  decoded_ = count_;
  if (checkedBefore_) return;
  for (int i = 0; i < count_; ++i) {
    const unsigned char* e = branchEntry(i);
    if (i > 0 && std::memcmp(e - entry, e, kl) > 0) failCorrupt(*file_, at(offset_) + "keys out of order");
    const std::uint32_t child = be32(e + kl + kCdxBranchChildAfterKey);
    if (!validPagePointer(child, fileSize) || child == offset_)
      failCorrupt(*file_, at(offset_) + "child pointer " + std::to_string(child) + " outside the file");
  }
}

}  // namespace kit::table
