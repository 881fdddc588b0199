#include "CdxTag.h"

#include <cstring>

#include "TableError.h"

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

void CdxCursor::load(CdxNode& node, std::uint32_t offset) {
  if (budget_ == 0) failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": page chain loops");
  --budget_;
  CdxFile& f = tag_.file();
  bool* checked = nullptr;
  const unsigned char* bytes = f.page(offset, &checked);
  node.decode(bytes, offset, tag_.shape(), f.size(), f.name(), *checked);
  *checked = true;
}

// Goes down from the root to the leaf holding the first entry for which
// less(node, i) is false, and stands on it (or past it, onto the next leaf).
template <class Less>
void CdxCursor::descend(Less less) {
  valid_ = false;
  std::uint32_t at = tag_.root();
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": tree loops");
    CdxNode& node = branch_;
    load(node, at);
    if (node.leaf()) {
      std::swap(leaf_, branch_);
      break;
    }
    // First branch key not below the target; past every key: the last child
    // (its leaf's right end then leads to the end of the tag).
    int lo = 0, hi = node.count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (less(node, mid)) lo = mid + 1;
      else hi = mid;
    }
    at = node.child(lo < node.count() ? lo : node.count() - 1);
  }
  int lo = 0, hi = leaf_.count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (less(leaf_, mid)) lo = mid + 1;
    else hi = mid;
  }
  index_ = lo;
  valid_ = true;
  if (index_ >= leaf_.count()) moveRight();
}

void CdxCursor::first() {
  descend([](const CdxNode&, int) { return false; });
}

void CdxCursor::last() {
  valid_ = false;
  std::uint32_t at = tag_.root();
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": tree loops");
    load(branch_, at);
    if (branch_.leaf()) {
      std::swap(leaf_, branch_);
      break;
    }
    at = branch_.child(branch_.count() - 1);
  }
  index_ = leaf_.count() - 1;
  valid_ = true;
  if (index_ < 0) moveLeft();
}

void CdxCursor::seek(const unsigned char* key, std::size_t n, bool after) {
  const std::size_t len = n < tag_.format().length ? n : tag_.format().length;
  descend([&](const CdxNode& node, int i) {
    const int c = std::memcmp(node.key(i), key, len);
    return after ? c <= 0 : c < 0;
  });
}

void CdxCursor::seekEntry(const unsigned char* key, std::uint32_t recno) {
  const std::size_t len = tag_.format().length;
  descend([&](const CdxNode& node, int i) {
    const int c = std::memcmp(node.key(i), key, len);
    return c < 0 || (c == 0 && node.recno(i) < recno);
  });
}

bool CdxCursor::next() {
  if (!valid_) return false;
  if (++index_ < leaf_.count()) return true;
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
  if (haveBoundary) boundary_.assign(reinterpret_cast<const char*>(leaf_.key(leaf_.count() - 1)), kl);
  for (;;) {
    const std::uint32_t from = leaf_.offset();
    const std::uint32_t right = leaf_.right();
    if (right == kNoPage) {
      valid_ = false;
      index_ = leaf_.count();
      return;
    }
    load(leaf_, right);
    if (!leaf_.leaf() || leaf_.left() != from)
      failCorrupt(tag_.file().name(), "tag " + tag_.name() + ": leaf chain broken at page " + std::to_string(right));
    if (leaf_.count() > 0) {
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
    load(leaf_, left);
    if (!leaf_.leaf() || leaf_.right() != from)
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
