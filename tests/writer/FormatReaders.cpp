#include "tests/writer/FormatReaders.h"

#include <cstring>
#include <stdexcept>

#include "tests/support/FileBytes.h"

namespace readers {

namespace {
[[noreturn]] void broken(const std::string& why) { throw std::runtime_error(why); }
}  // namespace

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  if (at + static_cast<std::size_t>(bytes) > b.size()) broken("read past the end");
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint32_t be32(const std::string& b, std::size_t at) {
  if (at + 4 > b.size()) broken("read past the end");
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

Dbf readDbf(const std::string& path) {
  Dbf d;
  d.bytes = testing_support::readFile(path);
  const std::string& b = d.bytes;
  if (b.size() < 33) broken("short DBF");
  d.version = static_cast<unsigned char>(b[0]);
  d.year = 1900 + static_cast<unsigned char>(b[1]);
  d.month = b[2];
  d.day = b[3];
  d.count = le(b, 4, 4);
  d.headerLength = le(b, 8, 2);
  d.recordLength = le(b, 10, 2);
  d.flags = static_cast<unsigned char>(b[28]);
  d.codePage = static_cast<unsigned char>(b[29]);
  int offset = 1;
  for (std::size_t at = 32; at < d.headerLength && b[at] != 0x0D; at += 32) {
    DbfField f;
    f.name = std::string(b.data() + at, strnlen(b.data() + at, 11));
    f.type = b[at + 11];
    f.length = static_cast<unsigned char>(b[at + 16]);
    f.decimals = static_cast<unsigned char>(b[at + 17]);
    f.offset = offset;
    offset += f.length;
    d.fields.push_back(f);
  }
  if (static_cast<std::uint32_t>(offset) != d.recordLength) broken("record length does not add up");
  return d;
}

std::string Dbf::record(std::uint32_t recno) const {
  if (recno < 1 || recno > count) broken("no record " + std::to_string(recno));
  return bytes.substr(headerLength + std::size_t{recno - 1} * recordLength, recordLength);
}

const DbfField& Dbf::field(const std::string& name) const {
  for (const DbfField& f : fields)
    if (f.name == name) return f;
  broken("no field " + name);
}

std::string Dbf::value(std::uint32_t recno, const std::string& name) const {
  const DbfField& f = field(name);
  return record(recno).substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
}

Fpt readFpt(const std::string& path) {
  Fpt f;
  f.bytes = testing_support::readFile(path);
  if (f.bytes.size() < 512) broken("short FPT");
  f.nextFree = be32(f.bytes, 0);
  f.blockSize = (static_cast<unsigned char>(f.bytes[6]) << 8) | static_cast<unsigned char>(f.bytes[7]);
  return f;
}

std::pair<std::uint32_t, std::string> Fpt::memo(std::uint32_t block) const {
  const std::size_t at = std::size_t{block} * blockSize;
  const std::uint32_t type = be32(bytes, at);
  const std::uint32_t length = be32(bytes, at + 4);
  if (at + 8 + length > bytes.size()) broken("memo past the end");
  return {type, bytes.substr(at + 8, length)};
}

namespace {

class TreeWalker {
 public:
  TreeWalker(const std::string& bytes, CdxTree& tree, unsigned char pad) : b_(bytes), t_(tree), pad_(pad) {}

  void run() {
    prevLeaf_ = 0xFFFFFFFFu;
    walk(t_.root, 1, true);
    if (!t_.leaves.empty() && le(b_, t_.leaves.back() + 8, 4) != 0xFFFFFFFFu) broken("last leaf has a right sibling");
  }

 private:
  void checkNode(std::uint32_t at) {
    if (at % 512 != 0 || std::size_t{at} + 512 > b_.size()) broken("node outside the file");
  }

  // Answers the last entry of the subtree.
  Entry walk(std::uint32_t at, int depth, bool root) {
    checkNode(at);
    if (++visited_ > b_.size() / 512) broken("the tree has a loop");
    const std::uint32_t attr = le(b_, at, 2);
    const int count = static_cast<int>(le(b_, at + 2, 2));
    if (((attr & 1) != 0) != root) broken("root attribute wrong at " + std::to_string(at));
    const int kl = t_.keyLength;
    if (attr & 2) {
      if (t_.depth == 0) t_.depth = depth;
      if (t_.depth != depth) broken("leaves at different depths");
      if (le(b_, at + 4, 4) != prevLeaf_) broken("left sibling of a leaf is wrong");
      if (prevLeaf_ != 0xFFFFFFFFu && le(b_, prevLeaf_ + 8, 4) != at) broken("right sibling of a leaf is wrong");
      prevLeaf_ = at;
      t_.leaves.push_back(at);
      readLeaf(at, count);
      if (count == 0) {
        if (!root) broken("empty leaf below the root");
        return Entry{0, {}};
      }
      return t_.entries.back();
    }
    if (count < 1 || count * (kl + 8) > 500) broken("bad interior key count");
    Entry last{};
    for (int i = 0; i < count; ++i) {
      const std::size_t e = at + 12 + static_cast<std::size_t>(i) * static_cast<std::size_t>(kl + 8);
      const std::string key = b_.substr(e, static_cast<std::size_t>(kl));
      const std::uint32_t recno = be32(b_, e + static_cast<std::size_t>(kl));
      const std::uint32_t child = be32(b_, e + static_cast<std::size_t>(kl) + 4);
      last = walk(child, depth + 1, false);
      if (last.key != key || last.recno != recno) broken("interior entry is not the last key of its child");
    }
    return last;
  }

  void readLeaf(std::uint32_t at, int count) {
    const std::uint32_t free = le(b_, at + 12, 2);
    const std::uint32_t recMask = le(b_, at + 14, 4);
    const std::uint32_t dupMask = static_cast<unsigned char>(b_[at + 18]);
    const std::uint32_t trailMask = static_cast<unsigned char>(b_[at + 19]);
    const int recBits = static_cast<unsigned char>(b_[at + 20]);
    const int dupBits = static_cast<unsigned char>(b_[at + 21]);
    const int trailBits = static_cast<unsigned char>(b_[at + 22]);
    const int bytes = static_cast<unsigned char>(b_[at + 23]);
    if (recBits + dupBits + trailBits > bytes * 8) broken("leaf packing wider than its entries");
    if (recMask != (recBits >= 32 ? 0xFFFFFFFFu : (1u << recBits) - 1) || dupMask != (1u << dupBits) - 1 ||
        trailMask != (1u << trailBits) - 1)
      broken("leaf masks do not match their bit counts");
    const int kl = t_.keyLength;
    std::size_t keyEnd = at + 512;
    std::string prev;
    int prevTrail = 0;
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
      std::uint64_t v = 0;
      for (int k = bytes - 1; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(b_[at + 24 + static_cast<std::size_t>(i * bytes + k)]);
      const auto recno = static_cast<std::uint32_t>(v & recMask);
      const auto dup = static_cast<int>((v >> recBits) & dupMask);
      const auto trail = static_cast<int>((v >> (recBits + dupBits)) & trailMask);
      if (i == 0 && dup != 0) broken("first key of a leaf shares a prefix");
      // Kept within the stored part of the previous key, so that readers that
      // do not restore its padding decode it too.
      if (i > 0 && dup > kl - prevTrail) broken("duplicate count reaches into the previous key's padding");
      prevTrail = trail;
      const int len = kl - dup - trail;
      if (len < 0) broken("counts longer than the key");
      keyEnd -= static_cast<std::size_t>(len);
      used += static_cast<std::size_t>(bytes + len);
      std::string key = prev.substr(0, static_cast<std::size_t>(dup)) + b_.substr(keyEnd, static_cast<std::size_t>(len)) +
                        std::string(static_cast<std::size_t>(trail), static_cast<char>(pad_));
      if (!t_.entries.empty()) {
        const Entry& p = t_.entries.back();
        const int c = std::memcmp(p.key.data(), key.data(), key.size());
        if (c > 0 || (c == 0 && p.recno >= recno)) broken("keys out of order at record " + std::to_string(recno));
      }
      t_.entries.push_back(Entry{recno, key});
      prev = key;
    }
    if (keyEnd < at + 24 + static_cast<std::size_t>(count * bytes)) broken("keys overlap the entries");
    if (free != 488 - used) broken("free space of a leaf is wrong");
  }

  const std::string& b_;
  CdxTree& t_;
  unsigned char pad_;
  std::uint32_t prevLeaf_ = 0xFFFFFFFFu;
  std::size_t visited_ = 0;
};

CdxTree readHeader(const std::string& b, std::uint32_t at) {
  if (std::size_t{at} + 1024 > b.size()) broken("header outside the file");
  CdxTree t;
  t.header = at;
  t.root = le(b, at, 4);
  t.counter = le(b, at + 8, 4);
  t.keyLength = static_cast<int>(le(b, at + 12, 2));
  t.options = static_cast<unsigned char>(b[at + 14]);
  if (b[at + 15] != 1) broken("header signature is not 1");
  t.descending = le(b, at + 502, 2) != 0;
  const std::uint32_t forPos = le(b, at + 504, 2), forLen = le(b, at + 506, 2);
  const std::uint32_t keyPos = le(b, at + 508, 2), keyLen = le(b, at + 510, 2);
  auto text = [&](std::uint32_t pos, std::uint32_t len) {
    if (pos + len > 512 || len == 0) broken("expression outside the pool");
    const std::string s = b.substr(at + 512 + pos, len);
    if (s.back() != '\0') broken("expression without its NUL");
    return s.substr(0, s.size() - 1);
  };
  t.expression = text(keyPos, keyLen);
  t.forExpression = text(forPos, forLen);
  return t;
}

}  // namespace

const CdxTree& Cdx::tag(const std::string& name) const {
  for (const CdxTree& t : tags)
    if (t.name == name) return t;
  broken("no tag " + name);
}

Cdx readCdx(const std::string& path, const std::set<std::string>& charTags) {
  Cdx c;
  c.bytes = testing_support::readFile(path);
  if (c.bytes.size() % 512 != 0) broken("index size is not whole 512-byte blocks");
  c.directory = readHeader(c.bytes, 0);
  TreeWalker(c.bytes, c.directory, ' ').run();
  for (const Entry& e : c.directory.entries) {
    CdxTree t = readHeader(c.bytes, e.recno);
    t.name = e.key.substr(0, e.key.find_last_not_of(' ') + 1);
    const unsigned char pad = t.keyLength == 8 && !charTags.count(t.name) ? 0 : ' ';
    TreeWalker(c.bytes, t, pad).run();
    c.tags.push_back(std::move(t));
  }
  return c;
}

}  // namespace readers
