#include "tools/dbfwriter/IndexBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

#include "platform/table/ByteOrder.h"
#include "tools/dbfwriter/CdxNodes.h"
#include "platform/core/Error.h"

namespace dbfw {

using kit::table::putLe16;
using kit::table::putLe32;

namespace {

// Tags up to this many always fit in one directory leaf (4 + 6 bytes of
// entry packing and a 10-byte name each).
constexpr std::size_t kTagsInOneLeaf = kLeafSpace / 16;
constexpr int kTagNameLength = 10;

bool validTagName(std::string_view name) {
  if (name.empty() || name.size() > kTagNameLength) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

void writeIndexHeader(unsigned char* h, std::uint32_t root, int keyLength, unsigned char options,
                      bool descending, std::string_view keyExpr, std::string_view forExpr,
                      std::uint32_t counter) {
  std::memset(h, 0, kIndexHeaderSize);
  putLe32(h, root);
  putLe32(h + 4, 0);  // no free-node list
  putLe32(h + 8, counter);
  putLe16(h + 12, static_cast<std::uint32_t>(keyLength));
  h[14] = options;
  h[15] = 1;  // signature
  putLe16(h + 502, descending ? 1 : 0);
  // The expression pool: key expression, NUL, FOR expression, NUL.
  const auto keyLen = static_cast<std::uint32_t>(keyExpr.size() + 1);
  const auto forLen = static_cast<std::uint32_t>(forExpr.size() + 1);
  putLe16(h + 504, keyLen);  // where the FOR expression starts
  putLe16(h + 506, forLen);
  putLe16(h + 508, 0);       // where the key expression starts
  putLe16(h + 510, keyLen);
  std::memcpy(h + 512, keyExpr.data(), keyExpr.size());
  std::memcpy(h + 512 + keyLen, forExpr.data(), forExpr.size());
}

std::uint32_t appendTree(std::vector<unsigned char>& image, std::uint32_t base, int keyLength,
                         unsigned char padByte, std::size_t count,
                         const std::function<const unsigned char*(std::size_t)>& keyAt,
                         const std::function<std::uint32_t(std::size_t)>& recnoAt) {
  const auto kl = static_cast<std::size_t>(keyLength);
  auto nextOffset = [&] { return base + static_cast<std::uint32_t>(image.size()); };
  auto newNode = [&] {
    image.resize(image.size() + kNodeSize);
    return image.data() + image.size() - kNodeSize;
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
  std::int32_t left = -1;
  do {
    packer.clear();
    while (i < count && packer.tryAdd(keyAt(i), recnoAt(i))) ++i;
    const std::uint32_t at = nextOffset();
    const bool only = level.size() == 0 && i == count;
    const std::int32_t right = i < count ? static_cast<std::int32_t>(at + kNodeSize) : -1;
    packer.write(newNode(), static_cast<std::uint16_t>(kLeaf | (only ? kRoot : 0)), left, right);
    level.add(packer.lastKey(), kl, packer.lastRecno(), at);
    left = static_cast<std::int32_t>(at);
  } while (i < count);

  const auto cap = static_cast<std::size_t>(interiorCapacity(keyLength));
  std::vector<InteriorEntry> entries;
  while (level.size() > 1) {
    Level up;
    const std::size_t nodes = (level.size() + cap - 1) / cap;
    left = -1;
    for (std::size_t n = 0; n < nodes; ++n) {
      const std::size_t from = n * cap;
      const std::size_t to = std::min(level.size(), from + cap);
      entries.clear();
      for (std::size_t e = from; e < to; ++e)
        entries.push_back(InteriorEntry{level.keys.data() + e * kl, level.recnos[e], level.offsets[e]});
      const std::uint32_t at = nextOffset();
      const std::int32_t right = n + 1 < nodes ? static_cast<std::int32_t>(at + kNodeSize) : -1;
      writeInteriorNode(newNode(), nodes == 1 ? kRoot : kInterior, left, right, keyLength, entries.data(),
                        static_cast<int>(entries.size()));
      up.add(level.keys.data() + (to - 1) * kl, kl, level.recnos[to - 1], at);
      left = static_cast<std::int32_t>(at);
    }
    level = std::move(up);
  }
  return level.offsets[0];
}

IndexBuilder::IndexBuilder(std::vector<TagDef> tags, const std::vector<FieldLayout>& fields) {
  for (TagDef& t : tags) {
    if (!validTagName(t.name)) fail("invalid tag name", t.name, kit::EG_ARG);
    t.name = kit::upper(t.name);
    for (const Tag& other : tags_)
      if (other.def.name == t.name) fail("duplicate tag name", t.name, kit::EG_ARG);
    if (t.expression.size() + t.forExpression.size() + 2 > 512)
      fail("tag expressions longer than 510 characters", t.name, kit::EG_ARG);
    KeyExpression key = KeyExpression::compile(t.expression, fields);
    ForCondition cond = ForCondition::compile(t.forExpression, fields);
    tags_.push_back(Tag{t, key, cond});
  }
}

std::vector<unsigned char> IndexBuilder::build(const RecordScanner& scan, std::uint32_t counter) const {
  if (tags_.empty()) fail("an index needs at least one tag", "CDX", kit::EG_ARG);
  const bool directoryInline = tags_.size() <= kTagsInOneLeaf;
  std::vector<unsigned char> file(kIndexHeaderSize + (directoryInline ? kNodeSize : 0));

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
    scan([&](const char* record, std::uint32_t recno) {
      if (!tag.condition.matches(record)) return;
      tag.key.build(record, key.data());
      keys.insert(keys.end(), key.begin(), key.end());
      recnos.push_back(recno);
    });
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

    if (file.size() + kIndexHeaderSize > 0xFFFFFFFFull) fail("index larger than 4 GB", "CDX", kit::EG_WRITE);
    const auto headerAt = static_cast<std::uint32_t>(file.size());
    file.resize(file.size() + kIndexHeaderSize);
    std::vector<unsigned char> nodes;
    const std::uint32_t root = appendTree(
        nodes, headerAt + kIndexHeaderSize, tag.key.length(), tag.key.padByte(), order.size(),
        [&](std::size_t i) { return k + order[i] * kl; }, [&](std::size_t i) { return recnos[order[i]]; });
    unsigned char options = kOptCompact | kOptCompound;
    if (tag.def.unique) options |= kOptUnique;
    if (!tag.def.forExpression.empty()) options |= kOptFor;
    writeIndexHeader(file.data() + headerAt, root, tag.key.length(), options, tag.def.descending,
                     tag.def.expression, tag.def.forExpression, counter);
    file.insert(file.end(), nodes.begin(), nodes.end());
    std::string name = tag.def.name;
    name.resize(kTagNameLength, ' ');
    directory.push_back(DirEntry{name, headerAt});
  }

  std::sort(directory.begin(), directory.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  std::uint32_t dirRoot = kIndexHeaderSize;
  if (directoryInline) {
    LeafPacker leaf(kTagNameLength, ' ');
    for (const DirEntry& e : directory)
      leaf.tryAdd(reinterpret_cast<const unsigned char*>(e.name.data()), e.header);
    leaf.write(file.data() + kIndexHeaderSize, kRoot | kLeaf, -1, -1);
  } else {
    std::vector<unsigned char> nodes;
    dirRoot = appendTree(
        nodes, static_cast<std::uint32_t>(file.size()), kTagNameLength, ' ', directory.size(),
        [&](std::size_t i) { return reinterpret_cast<const unsigned char*>(directory[i].name.data()); },
        [&](std::size_t i) { return directory[i].header; });
    file.insert(file.end(), nodes.begin(), nodes.end());
  }
  writeIndexHeader(file.data(), dirRoot, kTagNameLength, kOptCompact | kOptCompound | kOptDirectory, false, "",
                   "", counter);
  return file;
}

void IndexBuilder::write(File& index, const RecordScanner& scan, std::uint32_t counter) const {
  const std::vector<unsigned char> file = build(scan, counter);
  const IndexWriteLock lock(index);
  index.writeAt(0, file.data(), file.size());
  index.truncate(file.size());
}

}  // namespace dbfw
