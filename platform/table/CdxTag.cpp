#include "platform/table/CdxTag.h"

#include <cstring>

#include "platform/table/TableError.h"

namespace kit::table {

namespace {
constexpr int kMaxDepth = 64;
}

CdxTag::CdxTag(CdxFile& file, std::string name, std::uint32_t headerOffset, CdxTagHeader header,
               KeyFormat format)
    : file_(file),
      name_(std::move(name)),
      headerOffset_(headerOffset),
      header_(std::move(header)),
      format_(format) {}

std::uint32_t CdxTag::root() const {
  return cdxRootOf(file_.page(headerOffset_), headerOffset_, file_.size(), file_.name());
}

CdxCursor::CdxCursor(const CdxTag& tag) : tag_(tag) { resetBudget(); }

void CdxCursor::resetBudget() { budget_ = tag_.file().size() / kCdxPageSize + kMaxDepth; }

// Decodes the page into leaf_ when it is a leaf (lazily, unless `whole`),
// else into branch_.
CdxNode& CdxCursor::load(std::uint32_t offset, bool whole) {
  if (budget_ == 0) failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": page chain loops");
  --budget_;
  CdxFile& f = tag_.file();
  std::uint16_t* checkedFor = nullptr;
  const unsigned char* bytes = f.page(offset, &checkedFor);
  CdxNode& node = (bytes[kCdxAttrAt] & kCdxLeaf) != 0 ? leaf_ : branch_;
  // A page is sound only as read with one key length (a damaged file may
  // share a page between tags of different lengths).
  const std::uint16_t keyLength = tag_.format().length;
  node.decode(bytes, offset, tag_.shape(), f.size(), f.name(), *checkedFor == keyLength, !whole);
  // Only a page checked through to its end counts as sound.
  if (node.decoded() == node.count()) *checkedFor = keyLength;
  return node;
}

// Goes down from the root to the leaf holding the first entry not below the
// target, and stands on it (or past it, onto the next leaf).
void CdxCursor::descend(const KeyTarget& target) {
  valid_ = false;
  std::uint32_t at = tag_.root();
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": tree loops");
    const CdxNode& node = load(at);
    if (node.leaf()) break;
    // First branch key not below the target; past every key: the last child
    // (its leaf's right end then leads to the end of the tag).
    int lo = 0, hi = node.count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (entryBelow(node.key(mid), node.recno(mid), target)) lo = mid + 1;
      else hi = mid;
    }
    at = node.child(lo < node.count() ? lo : node.count() - 1);
  }
  // Leaf keys unpack in order: the search goes along them and stops at the
  // first one it wants, leaving the rest packed until a step needs them.
  index_ = leaf_.scanLeaf(target);
  valid_ = true;
  if (index_ >= leaf_.count()) moveRight();
}

void CdxCursor::first() { descend(KeyTarget{}); }

void CdxCursor::last() {
  valid_ = false;
  std::uint32_t at = tag_.root();
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": tree loops");
    const CdxNode& node = load(at, true);
    if (node.leaf()) break;
    at = node.child(node.count() - 1);
  }
  index_ = leaf_.count() - 1;
  valid_ = true;
  if (index_ < 0) moveLeft();
}

void CdxCursor::seek(const unsigned char* key, std::size_t n, bool after) {
  descend(KeyTarget{key, n < tag_.format().length ? n : tag_.format().length, after, 0});
}

void CdxCursor::seekEntry(const unsigned char* key, std::uint32_t recno) {
  descend(KeyTarget{key, tag_.format().length, false, recno});
}

bool CdxCursor::next() {
  if (!valid_) return false;
  if (++index_ < leaf_.count()) {
    leaf_.decodeThrough(index_);
    return true;
  }
  moveRight();
  return valid_;
}

bool CdxCursor::prev() {
  if (!valid_) return false;
  if (--index_ >= 0) return true;
  moveLeft();
  return valid_;
}

// To the first entry of the next non-empty leaf, checking that the chain is
// linked both ways.
// Keys must keep ascending from leaf to leaf: a chain that turns back (a
// loop, or a writer half-way) is an inconsistency.
void CdxCursor::moveRight() {
  const std::size_t kl = tag_.format().length;
  bool haveBoundary = leaf_.count() > 0;
  if (haveBoundary) leaf_.decodeThrough(leaf_.count() - 1);
  if (haveBoundary) boundary_.assign(reinterpret_cast<const char*>(leaf_.key(leaf_.count() - 1)), kl);
  for (;;) {
    const std::uint32_t from = leaf_.offset();
    const std::uint32_t right = leaf_.right();
    if (right == kNoPage) {
      valid_ = false;
      index_ = leaf_.count();
      return;
    }
    if (&load(right) != &leaf_ || leaf_.left() != from)
      failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": leaf chain broken at page " + std::to_string(right));
    if (leaf_.count() > 0) {
      leaf_.decodeThrough(0);
      if (haveBoundary && std::memcmp(leaf_.key(0), boundary_.data(), kl) < 0)
        failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": leaf chain out of order at page " + std::to_string(right));
      index_ = 0;
      valid_ = true;
      return;
    }
  }
}

void CdxCursor::moveLeft() {
  const std::size_t kl = tag_.format().length;
  bool haveBoundary = leaf_.count() > 0;
  if (haveBoundary) boundary_.assign(reinterpret_cast<const char*>(leaf_.key(0)), kl);
  for (;;) {
    const std::uint32_t from = leaf_.offset();
    const std::uint32_t left = leaf_.left();
    if (left == kNoPage) {
      valid_ = false;
      index_ = -1;
      return;
    }
    if (&load(left, true) != &leaf_ || leaf_.right() != from)
      failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": leaf chain broken at page " + std::to_string(left));
    if (leaf_.count() > 0) {
      if (haveBoundary && std::memcmp(leaf_.key(leaf_.count() - 1), boundary_.data(), kl) > 0)
        failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": leaf chain out of order at page " + std::to_string(left));
      index_ = leaf_.count() - 1;
      valid_ = true;
      return;
    }
  }
}

}  // namespace kit::table
