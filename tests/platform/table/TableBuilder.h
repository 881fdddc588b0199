// Hand-made DBF, CDX and FPT bytes for the table tests: small tables with
// exactly the shapes a test needs (field types, code pages, deleted records,
// multi-level index trees, damaged pages). Written from the published
// formats, independently of the engine's readers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tablebuild {

// Writes v as two bytes, low byte first, into a string that is already long enough; bits above 16
// are dropped.
inline void put16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Little-endian 32-bit store, used for DBF counts and offsets and for CDX page links and leaf
// masks.
inline void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Big-endian 32-bit store: FPT block heads and CDX branch entries keep their numbers high byte
// first, unlike the other fields these builders write.
inline void put32be(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}
// Reads a little-endian value by taking bytes from the highest down and shifting each in; e.g.
// bytes 01 02 00 00 give 0x0201, which is 513.
inline std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// ------------------------------------------------------------------ DBF

struct Field {
  // Copied into the descriptor up to 10 bytes, so longer names are cut and shorter ones end in
  // zero bytes.
  std::string name;
  char type = 'C';
  unsigned length = 10;
  unsigned decimals = 0;
  unsigned flags = 0;  // VFP: 0x01 system, 0x02 nullable, 0x04 binary
};

// Every field must be declared before the first record, because record() sizes its bytes by the
// fields present at that call.
class Dbf {
 public:
  // The version goes to byte 0 and also decides whether the header carries the extra 263-byte
  // block; the code page mark goes to byte 29.
  explicit Dbf(unsigned char version = 0x03, unsigned char codePageMark = 0x03)
      : version_(version), mark_(codePageMark) {}

  Dbf& field(std::string name, char type, unsigned length, unsigned decimals = 0, unsigned flags = 0) {
    fields_.push_back({std::move(name), type, length, decimals, flags});
    return *this;
  }
  // A record from the raw bytes of each field (padded with blanks or cut).
  Dbf& record(const std::vector<std::string>& values, bool deleted = false) {
    // The first byte is the deletion flag, '*' or a blank, and recordLength() counts it.
    std::string r(1, deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      // Missing values become empty, so a short list gives fields made only of fill; values beyond
      // the field count are ignored.
      std::string v = i < values.size() ? values[i] : std::string();
      // The listed types are padded with blanks, every other type with zero bytes, and longer
      // values are cut; e.g. "ab" in a C field of length 5 becomes "ab   ".
      v.resize(fields_[i].length, fields_[i].type == 'C' || fields_[i].type == 'N' ||
                                          fields_[i].type == 'D' || fields_[i].type == 'L' ||
                                          fields_[i].type == 'F' || fields_[i].type == 'M'
                                      ? ' '
                                      : '\0');
      r += v;
    }
    records_.push_back(r);
    return *this;
  }

  // Deletion flag plus every field width; e.g. C10 and N5 give 16.
  unsigned recordLength() const {
    unsigned n = 1;
    for (const auto& f : fields_) n += f.length;
    return n;
  }
  // The 32-byte file header, 32 bytes per field and one terminator, plus 263 for versions 0x30 to
  // 0x32; e.g. two fields give 97, or 360 with version 0x30.
  unsigned headerLength() const {
    const bool vfp = version_ == 0x30 || version_ == 0x31 || version_ == 0x32;
    return static_cast<unsigned>(32 + 32 * fields_.size() + 1 + (vfp ? 263 : 0));
  }

  std::string bytes() const {
    const unsigned hl = headerLength();
    // Zero-filled, so header bytes not set below and the tail of each descriptor stay zero.
    std::string b(hl, '\0');
    b[0] = static_cast<char>(version_);
    b[1] = 124;  // 2024
    b[2] = 6;
    b[3] = 1;
    put32(b, 4, static_cast<std::uint32_t>(records_.size()));
    put16(b, 8, hl);
    put16(b, 10, recordLength());
    b[29] = static_cast<char>(mark_);
    std::size_t p = 32;
    // Each descriptor records where its field starts in the record, counting from 1 after the
    // deletion flag.
    unsigned offset = 1;
    for (const auto& f : fields_) {
      std::memcpy(&b[p], f.name.data(), std::min<std::size_t>(f.name.size(), 10));
      b[p + 11] = f.type;
      put32(b, p + 12, offset);
      b[p + 16] = static_cast<char>(f.length & 0xFF);
      b[p + 17] = static_cast<char>(f.decimals);
      b[p + 18] = static_cast<char>(f.flags);
      offset += f.length;
      p += 32;
    }
    // The terminator sits right after the last descriptor; for the longer header the remaining 263
    // zero bytes follow it up to headerLength().
    b[p] = 0x0D;
    // Records follow in the order they were added, then one 0x1A end byte.
    for (const auto& r : records_) b += r;
    b += '\x1A';
    return b;
  }

 private:
  unsigned char version_;
  unsigned char mark_;
  std::vector<Field> fields_;
  std::vector<std::string> records_;
};

// ------------------------------------------------------------------ FPT

class Fpt {
 public:
  // The first 512 bytes are kept for the header, so with 64-byte blocks the first memo lands in
  // block 8.
  explicit Fpt(unsigned blockSize = 64) : blockSize_(blockSize), bytes_(512, '\0') {}
  // Stores a memo and returns its block number.
  std::uint32_t add(const std::string& text, std::uint32_t type = 1) {
    while (bytes_.size() % blockSize_) bytes_ += '\0';
    // Padding first makes each memo start on its own block; e.g. with 64-byte blocks a 5-byte memo
    // in block 8 ends at byte 525, and the next starts at 576, block 9.
    const auto block = static_cast<std::uint32_t>(bytes_.size() / blockSize_);
    std::string head(8, '\0');
    // Eight-byte head: type, then text length, both big-endian, followed by the raw text.
    put32be(head, 0, type);
    put32be(head, 4, static_cast<std::uint32_t>(text.size()));
    bytes_ += head + text;
    return block;
  }
  std::string bytes() const {
    std::string b = bytes_;
    while (b.size() % blockSize_) b += '\0';
    // After padding the copy, size over block size is the next free block; it goes big-endian at
    // offset 0, and the block size goes big-endian into bytes 6 and 7.
    put32be(b, 0, static_cast<std::uint32_t>(b.size() / blockSize_));
    b[6] = static_cast<char>((blockSize_ >> 8) & 0xFF);
    b[7] = static_cast<char>(blockSize_ & 0xFF);
    return b;
  }

 private:
  unsigned blockSize_;
  std::string bytes_;
};

// ------------------------------------------------------------------ CDX

// Sortable 8-byte form of a number (and of a date's Julian day).
inline std::string numberKey(double v) {
  // Turns negative zero into positive zero, so both zeros give the same key.
  if (v == 0) v = 0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // Negatives get every bit inverted, so larger magnitudes sort lower; others get the sign bit set
  // and sort above them. E.g. -1.0 becomes 0x400F..., 0.0 becomes 0x8000..., and 1.0 becomes
  // 0xBFF0....
  bits = (bits >> 63) ? ~bits : (bits | (1ull << 63));
  std::string k(8, '\0');
  // Stored high byte first, so comparing keys byte by byte follows numeric order.
  for (int i = 7; i >= 0; --i) {
    k[i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
  return k;
}

struct Tag {
  std::string name;
  std::string expression;
  // When not empty, writeHeader() adds 0x08 to the options byte and stores this text after the key
  // expression.
  std::string forExpression;
  unsigned keyLength = 10;
  bool character = true;  // trailing fill: blank; else 0
  bool descending = false;
  unsigned char options = 0x60;
  // (key bytes, record number), in any order: sorted by key then record.
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  std::size_t maxPerLeaf = 1000;   // to force deeper trees
  std::size_t maxPerBranch = 1000;
  // Leading bytes a leaf key may take from the one before: other writers
  // share fewer than they could.
  std::size_t maxDup = 255;
};

// Each tag's pages are appended after its own 1024-byte header, and one directory leaf lists those
// headers by uppercased name.
class Cdx {
 public:
  Cdx& tag(Tag t) {
    tags_.push_back(std::move(t));
    return *this;
  }

  // The whole file. Pages are laid out: directory header and leaf, then per
  // tag its header, leaves and branches.
  std::string bytes() const {
    // The first 1024 bytes are the directory's header: 512 bytes of header fields and 512 for
    // expressions, as writeHeader() fills them.
    std::string file(1024, '\0');
    // Appends one zeroed 512-byte page and returns its file offset; these offsets are the links
    // between pages.
    auto newPage = [&file]() {
      const auto at = static_cast<std::uint32_t>(file.size());
      file.append(512, '\0');
      return at;
    };
    // Taken before any tag, at offset 1024, but filled last, once every tag header's offset is
    // known.
    const std::uint32_t dirLeaf = newPage();
    std::vector<std::pair<std::string, std::uint32_t>> dirEntries;
    for (const Tag& t : tags_) {
      const std::uint32_t header = static_cast<std::uint32_t>(file.size());
      file.append(1024, '\0');
      auto entries = t.entries;
      for (auto& e : entries) e.first.resize(t.keyLength, t.character ? ' ' : '\0');
      // Ties on key bytes are broken by record number.
      std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
      });
      const std::uint32_t root = buildTree(file, newPage, t, entries);
      writeHeader(file, header, root, t.keyLength, t.options, t.descending, t.expression, t.forExpression);
      // The directory key is the tag name uppercased and padded or cut to 10 characters, pointing
      // at the tag's header offset.
      std::string name = t.name;
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      name.resize(10, ' ');
      dirEntries.push_back({name, header});
    }
    std::sort(dirEntries.begin(), dirEntries.end());
    // The largest header offset plays the part of the largest record number when sizing directory
    // entries.
    std::uint32_t lastHeader = 1;
    for (const auto& e : dirEntries) lastHeader = std::max(lastHeader, e.second);
    // The whole directory goes in one leaf with no neighbours, attribute 3 as for a lone root
    // leaf.
    writeLeaf(file, dirLeaf, dirEntries, 10, ' ', 3, kNone, kNone, entryWidth(10, lastHeader));
    writeHeader(file, 0, dirLeaf, 10, 0xE0, false, "", "");
    return file;
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  // Packs sorted entries into leaves, then stacks branch levels over them until one page remains,
  // and returns that page's offset.
  template <class NewPage>
  static std::uint32_t buildTree(std::string& file, NewPage newPage, const Tag& t,
                                 const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
    const char fill = t.character ? ' ' : '\0';
    // Leaves.
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> leaves(1);
    std::size_t used = 0;
    std::uint32_t maxRecno = 1;
    for (const auto& e : entries) maxRecno = std::max(maxRecno, e.second);
    // One entry width for the whole tag, taken from its largest record number, so all its leaves
    // share it.
    const unsigned width = entryWidth(t.keyLength, maxRecno);
    for (const auto& e : entries) {
      const std::size_t cost = width + storedLength(leaves.back(), e.first, fill, t.maxDup);
      // A new leaf starts when the current one holds something and the entry would pass 488 bytes
      // (512 less the 24-byte leaf header) or maxPerLeaf entries.
      if (!leaves.back().empty() && (used + cost > 488 || leaves.back().size() >= t.maxPerLeaf)) {
        leaves.emplace_back();
        used = 0;
      }
      // Measured again because a fresh leaf has no previous key to share bytes with.
      used += width + storedLength(leaves.back(), e.first, fill, t.maxDup);
      leaves.back().push_back(e);
    }
    struct Node {
      std::uint32_t page;
      std::string lastKey;
      std::uint32_t lastRecno;
    };
    std::vector<Node> level;
    // All leaf pages are taken before any is written, so each leaf can link to both neighbours;
    // with no entries one empty root leaf is written.
    for (std::size_t i = 0; i < leaves.size(); ++i) level.push_back({newPage(), "", 0});
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const bool root = leaves.size() == 1;
      writeLeaf(file, level[i].page, leaves[i], t.keyLength, fill, root ? 3 : 2,
                i > 0 ? level[i - 1].page : kNone, i + 1 < leaves.size() ? level[i + 1].page : kNone, width,
                t.maxDup);
      if (!leaves[i].empty()) {
        level[i].lastKey = leaves[i].back().first;
        level[i].lastRecno = leaves[i].back().second;
      }
    }
    // Branch levels until one node remains.
    const std::size_t perBranch = std::min<std::size_t>(t.maxPerBranch, 500 / (t.keyLength + 8));
    while (level.size() > 1) {
      std::vector<Node> up;
      std::vector<std::vector<Node>> groups;
      // Consecutive runs of children form groups; e.g. 60 leaves at 27 per branch give pages of
      // 27, 27 and 6, then one root over them.
      for (std::size_t i = 0; i < level.size(); i += perBranch)
        groups.emplace_back(level.begin() + static_cast<long>(i),
                            level.begin() + static_cast<long>(std::min(level.size(), i + perBranch)));
      for (std::size_t g = 0; g < groups.size(); ++g) up.push_back({newPage(), groups[g].back().lastKey, groups[g].back().lastRecno});
      for (std::size_t g = 0; g < groups.size(); ++g) {
        std::string& f = file;
        const std::uint32_t at = up[g].page;
        // Attribute 1 marks the root, the only page of its level; other branch pages get 0.
        put16(f, at, groups.size() == 1 ? 1 : 0);
        put16(f, at + 2, static_cast<unsigned>(groups[g].size()));
        put32(f, at + 4, g > 0 ? up[g - 1].page : kNone);
        put32(f, at + 8, g + 1 < groups.size() ? up[g + 1].page : kNone);
        std::size_t p = at + 12;
        for (const Node& n : groups[g]) {
          std::memcpy(&f[p], n.lastKey.data(), t.keyLength);
          put32be(f, p + t.keyLength, n.lastRecno);
          put32be(f, p + t.keyLength + 4, n.page);
          p += t.keyLength + 8;
        }
      }
      level = up;
    }
    return level[0].page;
  }

  // Significant bits: 0 for 0, 1 for 1, 8 for 255, 9 for 256.
  static unsigned bitsFor(std::uint64_t v) {
    unsigned n = 0;
    while (v) {
      ++n;
      v >>= 1;
    }
    return n;
  }
  static unsigned dupBitsFor(unsigned keyLength) { return bitsFor(keyLength); }
  // Record-number bits plus two counts, shared and trailing bytes, rounded up to whole bytes and
  // at least 3; e.g. key length 10 and 1000 records need 18 bits, 3 bytes.
  static unsigned entryWidth(unsigned keyLength, std::uint32_t maxRecno) {
    const unsigned bits = bitsFor(maxRecno) + 2 * dupBitsFor(keyLength);
    return std::max(3u, (bits + 7) / 8);
  }

  static std::size_t trailOf(const std::string& k, char fill) {
    std::size_t n = 0;
    while (n < k.size() && k[k.size() - 1 - n] == fill) ++n;
    return n;
  }
  // Bytes a key adds after sharing its start with the leaf's last key and dropping trailing fill;
  // e.g. "APRIL     " after "APPLE     " shares 2, trails 5 and stores 3.
  static std::size_t storedLength(const std::vector<std::pair<std::string, std::uint32_t>>& leaf,
                                  const std::string& key, char fill, std::size_t maxDup) {
    const std::size_t trail = trailOf(key, fill);
    std::size_t dup = 0;
    if (!leaf.empty()) {
      const std::string& prev = leaf.back().first;
      while (dup < key.size() && prev[dup] == key[dup]) ++dup;
    }
    // Shared bytes are capped so they never reach into the trailing fill, and by maxDup.
    dup = std::min({dup, key.size() - trail, maxDup});
    return key.size() - dup - trail;
  }

  static void writeLeaf(std::string& f, std::uint32_t at,
                        const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                        unsigned keyLength, char fill, unsigned attr, std::uint32_t left,
                        std::uint32_t right, unsigned width, std::size_t maxDup = 255) {
    const unsigned dupBits = dupBitsFor(keyLength);
    const unsigned trailBits = dupBits;
    // Record numbers get what the two counts leave, at most 32 bits; e.g. width 3 and key length
    // 10 give 24 - 4 - 4 = 16.
    const unsigned recBits = std::min(32u, width * 8 - dupBits - trailBits);
    put16(f, at, attr);
    put16(f, at + 2, static_cast<unsigned>(entries.size()));
    put32(f, at + 4, left);
    put32(f, at + 8, right);
    put32(f, at + 14, (recBits >= 32 ? 0xFFFFFFFFu : (1u << recBits) - 1));
    f[at + 18] = static_cast<char>((1u << dupBits) - 1);
    f[at + 19] = static_cast<char>((1u << trailBits) - 1);
    f[at + 20] = static_cast<char>(recBits);
    f[at + 21] = static_cast<char>(dupBits);
    f[at + 22] = static_cast<char>(trailBits);
    f[at + 23] = static_cast<char>(width);
    // Key bytes grow down from the page end while packed entries grow up from offset 24.
    std::size_t pos = at + 512;
    std::string prev;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& k = entries[i].first;
      const std::size_t trail = trailOf(k, fill);
      std::size_t dup = 0;
      if (i > 0)
        while (dup < k.size() && prev[dup] == k[dup]) ++dup;
      // The same rule as storedLength(), so the sizes measured when filling leaves match what is
      // written.
      dup = std::min({dup, k.size() - trail, maxDup});
      const std::size_t stored = k.size() - dup - trail;
      pos -= stored;
      std::memcpy(&f[pos], k.data() + dup, stored);
      // Record number in the low bits, then shared count, then trailing count, stored low byte
      // first; e.g. record 7, shared 2, trailing 5 with 16 record bits give 0x520007, bytes 07 00
      // 52.
      const std::uint64_t packed = entries[i].second | (static_cast<std::uint64_t>(dup) << recBits) |
                                   (static_cast<std::uint64_t>(trail) << (recBits + dupBits));
      for (unsigned b = 0; b < width; ++b)
        f[at + 24 + i * width + b] = static_cast<char>((packed >> (8 * b)) & 0xFF);
      prev = k;
    }
    // Free space is the gap between the last packed entry and the lowest key byte.
    put16(f, at + 12, static_cast<unsigned>(pos - (at + 24 + entries.size() * width)));
  }

  static void writeHeader(std::string& f, std::uint32_t at, std::uint32_t root, unsigned keyLength,
                          unsigned char options, bool descending, const std::string& expr,
                          const std::string& forExpr) {
    put32(f, at, root);
    put32(f, at + 4, kNone);
    put16(f, at + 12, keyLength);
    f[at + 14] = static_cast<char>(options | (forExpr.empty() ? 0 : 0x08));
    f[at + 15] = 1;
    put16(f, at + 502, descending ? 1 : 0);
    // Each length counts one zero terminator; the FOR text starts right after the key text's
    // terminator, in the header's second 512 bytes.
    put16(f, at + 504, static_cast<unsigned>(expr.size() + 1));
    put16(f, at + 506, static_cast<unsigned>(forExpr.size() + 1));
    put16(f, at + 510, static_cast<unsigned>(expr.size() + 1));
    std::memcpy(&f[at + 512], expr.data(), expr.size());
    std::memcpy(&f[at + 512 + expr.size() + 1], forExpr.data(), forExpr.size());
  }

  std::vector<Tag> tags_;
};

}  // namespace tablebuild
