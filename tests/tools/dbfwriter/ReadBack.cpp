/*
 * Read-back helpers for the writer's tests. Table opens a table through the engine and answers
 * records, raw field bytes, values, tag headers, header offsets and entries in tag order.
 * TreeCheck walks one tag's B-tree page by page inside a CdxFile::ReadScope and throws
 * std::runtime_error at the first broken rule. checkIndex runs that walk on the directory and on
 * every tag, after checking the file size and each header's signature. be32Bytes, le32Bytes and
 * hex build the byte strings the tests compare.
 */
#include "tests/tools/dbfwriter/ReadBack.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/table/CdxFile.h"
#include "platform/table/CdxTag.h"

namespace readback {

namespace {

using kit::table::CdxFile;
using kit::table::CdxNode;
using kit::table::KeyShape;
using kit::table::kCdxPageSize;
using kit::table::kNoPage;

// Every failed check throws a std::runtime_error whose message names the file and page.
[[noreturn]] void broken(const std::string& why) { throw std::runtime_error(why); }

// Little-endian numbers of a page, read here and not through the codec.
std::uint32_t littleEndian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  // The last byte is the most significant; e.g. the bytes 0x34 0x12 with bytes = 2 give 0x1234.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Walks one tree from its root through the engine's node decoder (which
// checks each node on its own: counts, pointers, keys ascending within a
// node) and checks what holds between nodes and what the engine does not
// read: the root mark on the root only, every leaf at one depth, the leaves
// chained left to right, each interior entry naming the last entry of its
// child, entries ascending across leaves, and per leaf the masks matching
// their bit counts, the free space and duplicate counts kept within the
// stored part of the key before (readers that keep a key without its
// padding decode the next one from it).
class TreeCheck {
 public:
  // The file is held by reference and must outlive the check.
  TreeCheck(CdxFile& file, KeyShape shape) : file_(file), shape_(shape) {}

  // After the walk, the rightmost leaf's right link must be empty.
  Tree run(std::uint32_t root) {
    walk(root, 1, true);
    if (lastRight_ != kNoPage) broken(at(lastLeaf_) + "the last leaf has a right sibling");
    return tree_;
  }

 private:
  std::string at(std::uint32_t offset) const { return file_.name() + " page " + std::to_string(offset) + ": "; }

  // Answers the last entry of the subtree.
  Entry walk(std::uint32_t offset, int depth, bool root) {
    // A sound tree visits no more nodes than the file has pages; e.g. a 4096-byte file has 8
    // pages, so a ninth visit means a loop.
    if (++visited_ > file_.size() / kCdxPageSize) broken(at(offset) + "the tree has a loop");
    unsigned char page[kCdxPageSize];
    std::memcpy(page, file_.page(offset), kCdxPageSize);
    CdxNode node;
    node.decode(page, offset, shape_, file_.size(), file_.name());
    // The root mark must be set on the root and on no other node.
    if (node.root() != root) broken(at(offset) + "root mark wrong");
    const std::size_t kl = shape_.length;
    if (node.leaf()) {
      // The first leaf reached fixes the depth that every other leaf must share.
      if (tree_.depth == 0) tree_.depth = depth;
      if (tree_.depth != depth) broken(at(offset) + "leaves at different depths");
      // A leaf's left link must name the leaf before it, which is kNoPage for the first. The leaf
      // before must link right to this one.
      if (node.left() != lastLeaf_) broken(at(offset) + "left sibling wrong");
      if (lastLeaf_ != kNoPage && lastRight_ != offset) broken(at(lastLeaf_) + "right sibling wrong");
      lastLeaf_ = offset;
      lastRight_ = node.right();
      // The entry width of the leaf reached last is kept in the result.
      tree_.lastLeafEntryBytes = page[23];
      checkPacking(page, node.count(), offset);
      // An empty leaf is allowed only as the root, i.e. for an empty tag. Its entry with record 0
      // stands for no last entry.
      if (node.count() == 0) {
        if (!root) broken(at(offset) + "empty leaf below the root");
        return Entry{0, {}};
      }
      for (int i = 0; i < node.count(); ++i) {
        Entry e{node.recno(i), std::string(reinterpret_cast<const char*>(node.key(i)), kl)};
        // Entries must rise by key bytes, then by record number among equal keys. A previous_ with
        // record 0 means no entry has been seen yet.
        if (previous_.recno != 0 && (previous_.key > e.key || (previous_.key == e.key && previous_.recno >= e.recno)))
          broken(at(offset) + "entries out of order at record " + std::to_string(e.recno));
        previous_ = std::move(e);
      }
      return previous_;
    }
    Entry last{};
    for (int i = 0; i < node.count(); ++i) {
      // Each child is one level deeper, and each interior entry must equal the last entry of its
      // child.
      last = walk(node.child(i), depth + 1, false);
      if (last.recno != node.recno(i) || last.key != std::string(reinterpret_cast<const char*>(node.key(i)), kl))
        broken(at(offset) + "interior entry " + std::to_string(i) + " is not the last entry of its child");
    }
    return last;
  }

  void checkPacking(const unsigned char* page, int count, std::uint32_t offset) const {
    // The leaf header gives the bits for the record number, the duplicate count and the trailing
    // count at bytes 20 to 22, and the entry width at byte 23.
    const unsigned recBits = page[20], dupBits = page[21], trailBits = page[22], width = page[23];
    if (recBits + dupBits + trailBits > width * 8) broken(at(offset) + "packing wider than its entries");
    // Shifting 1 by 32 bits is undefined, so a 32-bit field takes the full mask directly.
    const std::uint32_t recMask = recBits >= 32 ? 0xFFFFFFFFu : (1u << recBits) - 1;
    // Each mask must be all ones for its bit count; e.g. 12 record bits need 0xFFF.
    if (littleEndian(page + 14, 4) != recMask || page[18] != (1u << dupBits) - 1 || page[19] != (1u << trailBits) - 1)
      broken(at(offset) + "masks do not match their bit counts");
    const int kl = shape_.length;
    int used = 0, previousTrail = 0;
    for (int i = 0; i < count; ++i) {
      std::uint64_t packed = 0;
      // Entries start at byte 24, each stored little-endian in width bytes, with the record number
      // in the lowest bits.
      for (int b = static_cast<int>(width) - 1; b >= 0; --b)
        packed = (packed << 8) | page[24 + static_cast<std::size_t>(i) * width + static_cast<unsigned>(b)];
      const auto dup = static_cast<int>((packed >> recBits) & page[18]);
      const auto trail = static_cast<int>((packed >> (recBits + dupBits)) & page[19]);
      // The bytes shared with the previous key cannot exceed the part of it actually stored; e.g.
      // a key length of 10 and a previous trail of 4 allow at most 6.
      if (i > 0 && dup > kl - previousTrail)
        broken(at(offset) + "duplicate count of entry " + std::to_string(i) + " reaches into the padding");
      // An entry takes its packed width, plus the key bytes it stores itself: the key length less
      // the shared and trailing bytes.
      used += static_cast<int>(width) + kl - dup - trail;
      previousTrail = trail;
    }
    // 488 is the 512-byte page less the 24 bytes before the entries.
    if (static_cast<int>(littleEndian(page + 12, 2)) != 488 - used) broken(at(offset) + "free space wrong");
  }

  CdxFile& file_;
  KeyShape shape_;
  Tree tree_;
  std::uint32_t lastLeaf_ = kNoPage;
  std::uint32_t lastRight_ = kNoPage;
  std::size_t visited_ = 0;
  // Record 0 marks that no entry has been seen yet.
  Entry previous_{0, {}};
};

}  // namespace

Table::Table(const std::string& path) : t_(kit::table::Table::open(path)) {}

std::string Table::record(std::uint32_t recno) const {
  // Outside 1..count this throws; otherwise it moves the engine to the record and copies its
  // recordLength bytes.
  if (recno < 1 || recno > count()) broken("no record " + std::to_string(recno));
  t_->goTo(recno);
  return std::string(t_->record(), t_->header().recordLength);
}

std::string Table::raw(std::uint32_t recno, const std::string& field) const {
  const int i = header().fieldIndex(field);
  if (i < 0) broken("no field " + field);
  const kit::table::DbfField& f = header().fields[static_cast<std::size_t>(i)];
  return record(recno).substr(f.offset, f.length);
}

kit::Value Table::value(std::uint32_t recno, const std::string& field) const {
  const int i = header().fieldIndex(field);
  if (i < 0) broken("no field " + field);
  // Called for its range check and for moving to the record, which field then reads.
  record(recno);
  return t_->field(static_cast<std::size_t>(i));
}

std::string Table::text(std::uint32_t recno, const std::string& field) const {
  return kit::rtrimmed(raw(recno, field));
}

int Table::tagIndex(const std::string& tag) const {
  const int i = t_->tagIndex(tag);
  if (i < 0) broken("no tag " + tag);
  return i;
}

std::vector<std::string> Table::tagNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < t_->tagCount(); ++i) names.push_back(t_->tag(i).name());
  return names;
}

const kit::table::CdxTagHeader& Table::tagHeader(const std::string& tag) const {
  return t_->tag(tagIndex(tag)).header();
}

std::uint32_t Table::tagOffset(const std::string& tag) const {
  // The header offset is read from the directory entry at the same index as the tag.
  return t_->tag(tagIndex(tag)).file().directory()[static_cast<std::size_t>(tagIndex(tag))].header;
}

std::vector<Entry> Table::entries(const std::string& tag) const {
  const int i = tagIndex(tag);
  const std::size_t kl = t_->tag(i).format().length;
  std::vector<Entry> out;
  t_->walk(i, [&](std::uint32_t recno, const unsigned char* key) {
    out.push_back(Entry{recno, std::string(reinterpret_cast<const char*>(key), kl)});
    return true;
  });
  // A descending tag's entries are reversed from the order the walk gave them.
  if (t_->tag(i).descending()) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<std::uint32_t> Table::order(const std::string& tag) const {
  std::vector<std::uint32_t> r;
  for (const Entry& e : entries(tag)) r.push_back(e.recno);
  return r;
}

Tree Table::tree(const std::string& tag) const {
  const kit::table::CdxTag& t = t_->tag(tagIndex(tag));
  CdxFile& file = t.file();
  // The scope stays open for the whole walk, while pages are read directly from the file.
  const CdxFile::ReadScope scope(file);
  return TreeCheck(file, t.shape()).run(t.root());
}

Tree Table::directoryTree() const {
  if (t_->tagCount() == 0) broken("no index");
  CdxFile& file = t_->tag(0).file();
  const CdxFile::ReadScope scope(file);
  const kit::table::CdxTagHeader dir = file.tagHeader(0);
  // The directory's tree is checked with blank-padded keys of the directory header's key length.
  return TreeCheck(file, KeyShape{dir.keyLength, ' '}).run(dir.root);
}

void Table::checkIndex() const {
  // The directory tree is checked first; the file-level and per-tag checks follow.
  directoryTree();
  CdxFile& file = t_->tag(0).file();
  {
    const CdxFile::ReadScope scope(file);
    if (file.size() % kCdxPageSize != 0) broken(file.name() + ": not whole 512-byte pages");
    if (file.page(0)[15] != 1) broken(file.name() + ": directory header signature is not 1");
    for (const auto& e : file.directory())
      if (file.page(e.header)[15] != 1) broken(file.name() + ": header signature of " + e.name + " is not 1");
  }
  // Each tree's result is dropped; the call is made for the checks it throws on.
  for (const std::string& name : tagNames()) tree(name);
}

std::string be32Bytes(std::uint32_t v) {
  // Most significant byte first; e.g. 11 gives 00 00 00 0b.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string le32Bytes(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Two lowercase digits per byte, so a mismatch in binary data prints readably.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

}  // namespace readback
