/*
 * Turns tag definitions and a record scan into the complete bytes of a compound index in memory,
 * then writes them over the index file. The constructor validates and upper-cases tag names,
 * rejects duplicates and oversized expressions, and compiles each key and FOR condition against
 * the table's fields. build scans the table once per tag, sorts the matching keys, keeps only the
 * first record of each key for unique tags, and appends each tag as its header followed by the
 * B-tree that appendTree lays out. The tag directory, keyed by blank-padded names, is either a
 * single leaf reserved up front or a tree appended after all tags. write builds first and only
 * then takes the index byte lock.
 */
#include "tools/dbfwriter/IndexBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

#include "platform/core/Error.h"
#include "platform/table/CdxFormat.h"
#include "platform/table/CdxPage.h"
#include "tools/dbfwriter/CdxNodes.h"

namespace dbfw {

namespace cdx = kit::table;

namespace {

constexpr int kTagNameLength = cdx::kCdxTagNameLength;
// Tags up to this many always fit in one directory leaf: each takes at most
// 6 bytes of packed numbers (a header offset below 4 GB and two counts of a
// few bits) and at most its whole name.
constexpr std::size_t kDirectoryPackingBytes = 6;
// The static_assert pins this count, so a change to the engine's leaf space or tag name length
// fails the build instead of silently moving the point where the directory stops fitting inline.
constexpr std::size_t kTagsInOneLeaf = cdx::kCdxLeafSpace / (kDirectoryPackingBytes + kTagNameLength);
static_assert(kTagsInOneLeaf == 30);

// A tag name has 1 to kTagNameLength characters, starts with a letter and continues with letters,
// digits or underscores.
bool validTagName(std::string_view name) {
  if (name.empty() || name.size() > kTagNameLength) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Encodes a tag header with the engine's codec. The free-page list is
// written as 0 (none), as the xBase programs write it.
void writeTagHeader(unsigned char* at, std::uint32_t root, int keyLength, std::uint8_t options, bool descending,
                    const std::string& keyExpr, const std::string& forExpr, std::uint32_t counter) {
  cdx::CdxTagHeader h;
  h.root = root;
  h.freeList = 0;
  h.counter = counter;
  h.keyLength = static_cast<std::uint16_t>(keyLength);
  h.options = options;
  h.descending = descending;
  h.keyExpression = keyExpr;
  h.forExpression = forExpr;
  cdx::encodeCdxTagHeader(h, at);
}

}  // namespace

// Builds the tree bottom-up. First it packs leaves greedily in key order, each as full as
// LeafPacker allows, and chains them left and right. Then it groups each level's nodes, cap at a
// time, into interior nodes until one node remains. Offsets are base plus the image size before a
// node is added, so base must be where image[0] will land in the file. Each level records every
// node's last key and record, so a parent holds the highest key below each child.
std::uint32_t appendTree(std::vector<unsigned char>& image, std::uint32_t base, int keyLength,
                         unsigned char padByte, std::size_t count,
                         const std::function<const unsigned char*(std::size_t)>& keyAt,
                         const std::function<std::uint32_t(std::size_t)>& recnoAt) {
  const auto kl = static_cast<std::size_t>(keyLength);
  auto nextOffset = [&] { return base + static_cast<std::uint32_t>(image.size()); };
  // Grows image by one zeroed page and answers its start; the pointer must be used at once,
  // because the next resize may move the buffer.
  auto newNode = [&] {
    image.resize(image.size() + cdx::kCdxPageSize);
    return image.data() + image.size() - cdx::kCdxPageSize;
  };

  // One level of the tree: each node's last key, its record and offset.
  struct Level {
    std::vector<unsigned char> keys;
    std::vector<std::uint32_t> recnos;
    std::vector<std::uint32_t> offsets;
    std::size_t size() const { return offsets.size(); }
    void add(const unsigned char* key, std::size_t keyLen, std::uint32_t recno, std::uint32_t offset) {
      keys.insert(keys.end(), key, key + keyLen);
      recnos.push_back(recno);
      offsets.push_back(offset);
    }
  };

  Level level;
  LeafPacker packer(keyLength, padByte);
  std::size_t i = 0;
  std::uint32_t left = cdx::kNoPage;
  // A do/while, so even a tag with no matching records gets one leaf flagged as root.
  do {
    packer.clear();
    while (i < count && packer.tryAdd(keyAt(i), recnoAt(i))) ++i;
    const std::uint32_t at = nextOffset();
    // A leaf is also the root only when it is the first leaf and took every key; otherwise
    // interior levels follow.
    const bool only = level.size() == 0 && i == count;
    // Nodes are appended back to back, so when keys remain the next sibling sits exactly one page
    // further on.
    const std::uint32_t right = i < count ? at + cdx::kCdxPageSize : cdx::kNoPage;
    packer.write(newNode(), static_cast<std::uint16_t>(cdx::kCdxLeaf | (only ? cdx::kCdxRoot : 0)), left, right);
    level.add(packer.lastKey(), kl, packer.lastRecno(), at);
    left = at;
  } while (i < count);

  const auto cap = static_cast<std::size_t>(interiorCapacity(keyLength));
  std::vector<InteriorEntry> entries;
  while (level.size() > 1) {
    Level up;
    // Ceiling division: e.g. 250 children with a cap of 100 give 3 interior nodes holding 100, 100
    // and 50.
    const std::size_t nodes = (level.size() + cap - 1) / cap;
    left = cdx::kNoPage;
    for (std::size_t n = 0; n < nodes; ++n) {
      const std::size_t from = n * cap;
      const std::size_t to = std::min(level.size(), from + cap);
      entries.clear();
      for (std::size_t e = from; e < to; ++e)
        entries.push_back(InteriorEntry{level.keys.data() + e * kl, level.recnos[e], level.offsets[e]});
      const std::uint32_t at = nextOffset();
      const std::uint32_t right = n + 1 < nodes ? at + cdx::kCdxPageSize : cdx::kNoPage;
      // The lone node of a level is the root; the others get only the interior flag. The root is
      // thus always the last node appended, as the file layout expects.
      writeInteriorNode(newNode(), nodes == 1 ? cdx::kCdxRoot : cdx::kCdxInterior, left, right, keyLength, entries.data(),
                        static_cast<int>(entries.size()));
      // The parent's key for this node is the key of its last child, which is its highest.
      up.add(level.keys.data() + (to - 1) * kl, kl, level.recnos[to - 1], at);
      left = at;
    }
    level = std::move(up);
  }
  // One node remains after the loop: the single leaf or the topmost interior node.
  return level.offsets[0];
}

IndexBuilder::IndexBuilder(std::vector<TagDef> tags, const std::vector<FieldLayout>& fields) {
  for (TagDef& t : tags) {
    // Names are checked before upper-casing and compared for duplicates after it, so "name" and
    // "NAME" collide.
    if (!validTagName(t.name)) fail("invalid tag name", t.name, kit::EG_ARG);
    t.name = kit::upper(t.name);
    for (const Tag& other : tags_)
      if (other.def.name == t.name) fail("duplicate tag name", t.name, kit::EG_ARG);
    // The +2 leaves room in the shared pool for the terminator of each expression; e.g. a key of
    // 300 and a FOR of 200 characters need 502 bytes.
    if (t.expression.size() + t.forExpression.size() + 2 > cdx::kCdxExpressionPool)
      fail("tag expressions longer than " + std::to_string(cdx::kCdxExpressionPool - 2) + " characters", t.name,
           kit::EG_ARG);
    KeyExpression key = KeyExpression::compile(t.expression, fields);
    ForCondition cond = ForCondition::compile(t.forExpression, fields);
    tags_.push_back(Tag{t, key, cond});
  }
}

std::vector<unsigned char> IndexBuilder::build(const RecordScanner& scan, std::uint32_t counter) const {
  if (tags_.empty()) fail("an index needs at least one tag", "CDX", kit::EG_ARG);
  // Up to kTagsInOneLeaf tags, the directory's leaf is reserved right after its header; with more,
  // the directory becomes a tree appended after all tags.
  const bool directoryInline = tags_.size() <= kTagsInOneLeaf;
  // The front of the file is zero-filled now; the directory header is written at the end, once
  // every tag header's offset is known.
  std::vector<unsigned char> file(cdx::kCdxHeaderSize + (directoryInline ? cdx::kCdxPageSize : 0));

  struct DirEntry {
    std::string name;  // blank-padded to 10
    std::uint32_t header;
  };
  std::vector<DirEntry> directory;

  for (const Tag& tag : tags_) {
    const auto kl = static_cast<std::size_t>(tag.key.length());
    std::vector<unsigned char> keys;
    std::vector<std::uint32_t> recnos;
    std::vector<unsigned char> key(kl);
    // Each tag rescans the whole table, so scan must be repeatable and visit records in the same
    // order each time.
    scan([&](const char* record, std::uint32_t recno) {
      if (!tag.condition.matches(record)) return;
      tag.key.build(record, key.data());
      keys.insert(keys.end(), key.begin(), key.end());
      recnos.push_back(recno);
    });
    // Sorts positions into keys rather than the keys themselves; ties break on scan position, so
    // equal keys stay in record order and the result is deterministic.
    std::vector<std::uint32_t> order(recnos.size());
    std::iota(order.begin(), order.end(), 0u);
    const unsigned char* k = keys.data();
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int c = std::memcmp(k + a * kl, k + b * kl, kl);
      return c < 0 || (c == 0 && a < b);
    });
    if (tag.def.unique) {
      // The first record of each key stays.
      std::size_t out = 0;
      for (std::size_t i = 0; i < order.size(); ++i)
        if (out == 0 || std::memcmp(k + order[i] * kl, k + order[out - 1] * kl, kl) != 0) order[out++] = order[i];
      order.resize(out);
    }

    // Header offsets are stored in 32 bits, so the next header must start and end below 4 GB.
    if (file.size() + cdx::kCdxHeaderSize > 0xFFFFFFFFull) fail("index larger than 4 GB", "CDX", kit::EG_WRITE);
    const auto headerAt = static_cast<std::uint32_t>(file.size());
    file.resize(file.size() + cdx::kCdxHeaderSize);
    // Nodes go into their own buffer with base just past the new header, so appendTree's offsets
    // are already file offsets.
    std::vector<unsigned char> nodes;
    const std::uint32_t root = appendTree(
        nodes, headerAt + cdx::kCdxHeaderSize, tag.key.length(), tag.key.padByte(), order.size(),
        [&](std::size_t i) { return k + order[i] * kl; }, [&](std::size_t i) { return recnos[order[i]]; });
    std::uint8_t options = cdx::kCdxCompact | cdx::kCdxCompound;
    if (tag.def.unique) options |= cdx::kCdxUnique;
    if (!tag.def.forExpression.empty()) options |= cdx::kCdxHasFor;
    // The header is written after its tree so the root offset is known, while its slot was
    // reserved before, keeping the header ahead of its nodes.
    writeTagHeader(file.data() + headerAt, root, tag.key.length(), options, tag.def.descending,
                     tag.def.expression, tag.def.forExpression, counter);
    file.insert(file.end(), nodes.begin(), nodes.end());
    std::string name = tag.def.name;
    // Blank-padding gives every directory key exactly kTagNameLength bytes, matching the key
    // length the directory leaf or tree is built with.
    name.resize(kTagNameLength, ' ');
    directory.push_back(DirEntry{name, headerAt});
  }

  // Tags are built in definition order, but directory keys must be sorted; the padded names
  // compare bytewise.
  std::sort(directory.begin(), directory.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  // The directory's root: its leaf right after its header, or a tree at the end.
  std::uint32_t dirRoot = cdx::kCdxDirectoryAt + cdx::kCdxHeaderSize;
  if (directoryInline) {
    LeafPacker leaf(kTagNameLength, ' ');
    for (const DirEntry& e : directory)
      leaf.tryAdd(reinterpret_cast<const unsigned char*>(e.name.data()), e.header);
    // A single node that is both root and leaf, with no siblings.
    leaf.write(file.data() + dirRoot, cdx::kCdxRoot | cdx::kCdxLeaf, cdx::kNoPage, cdx::kNoPage);
  } else {
    std::vector<unsigned char> nodes;
    // Starts at the current end, so the directory tree follows the last tag's nodes.
    dirRoot = appendTree(
        nodes, static_cast<std::uint32_t>(file.size()), kTagNameLength, ' ', directory.size(),
        [&](std::size_t i) { return reinterpret_cast<const unsigned char*>(directory[i].name.data()); },
        [&](std::size_t i) { return directory[i].header; });
    file.insert(file.end(), nodes.begin(), nodes.end());
  }
  // Written last because dirRoot is known only now; the directory has no descending order and no
  // expressions.
  writeTagHeader(file.data() + cdx::kCdxDirectoryAt, dirRoot, kTagNameLength,
                 cdx::kCdxCompact | cdx::kCdxCompound | cdx::kCdxDirectory, false, "", "", counter);
  return file;
}

void IndexBuilder::write(File& index, const RecordScanner& scan, std::uint32_t counter) const {
  // Building before locking keeps the scans and sorts outside the lock.
  const std::vector<unsigned char> file = build(scan, counter);
  const IndexWriteLock lock(index);
  index.writeAt(0, file.data(), file.size());
  // Truncating after the write drops the tail of a longer old index, so the file ends where the
  // new image ends.
  index.truncate(file.size());
}

}  // namespace dbfw
