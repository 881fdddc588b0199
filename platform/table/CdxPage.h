// CDX compound index pages, decoded from bytes (no file access here).
//
// A CDX is a sequence of 512-byte pages. A tag (and the tag directory at
// offset 0) starts with a 1024-byte header; its keys live in a B+tree of
// interior (branch) and leaf pages. Leaves store keys compressed. See
// FORMAT.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit::table {

inline constexpr std::uint32_t kCdxPageSize = 512;
inline constexpr std::uint32_t kCdxHeaderSize = 1024;
inline constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;
inline constexpr std::uint16_t kMaxKeyLength = 240;

// Index option bits (byte 14 of a tag header).
inline constexpr std::uint8_t kCdxUnique = 0x01;
inline constexpr std::uint8_t kCdxNullableKey = 0x02;  // keys carry a null-marker byte first
inline constexpr std::uint8_t kCdxHasFor = 0x08;
inline constexpr std::uint8_t kCdxCompact = 0x20;
inline constexpr std::uint8_t kCdxCompound = 0x40;

struct CdxTagHeader {
  std::uint32_t root = kNoPage;
  std::uint32_t freeList = kNoPage;
  std::uint16_t keyLength = 0;
  std::uint8_t options = 0;
  bool descending = false;
  std::string keyExpression;
  std::string forExpression;
};

// Whether `page` can be a node's offset in a file of `fileSize` bytes.
bool validPagePointer(std::uint32_t page, std::uint64_t fileSize);

// Decodes the 1024 bytes of a tag header found at `offset`. Raises
// EG_CORRUPTION.
CdxTagHeader parseCdxTagHeader(const unsigned char* bytes, std::uint32_t offset,
                               std::uint64_t fileSize, const std::string& file);

// The root pointer of a tag header (its first 4 bytes), checked.
std::uint32_t cdxRootOf(const unsigned char* headerPage, std::uint32_t offset,
                        std::uint64_t fileSize, const std::string& file);

// How a tag's keys are laid out: length and the byte that fills trailing
// positions a leaf does not store (blank for character keys, 0 otherwise).
struct KeyShape {
  std::uint16_t length = 0;
  unsigned char fill = ' ';
};

// One node page, decoded: keys in full, their record numbers and, in a
// branch, the child page of each key (each branch key is the greatest key of
// its child). The buffers are kept between decodes, so a node reused for
// every page of a walk allocates only once.
class CdxNode {
 public:
  // Decodes the page found at `offset`. Checks every count, pointer and
  // length against the page and the file, and that keys ascend (unless the
  // same bytes were found in order before). Raises EG_CORRUPTION.
  void decode(const unsigned char* page, std::uint32_t offset, const KeyShape& shape,
              std::uint64_t fileSize, const std::string& file, bool orderChecked = false);

  std::uint32_t offset() const { return offset_; }
  bool leaf() const { return leaf_; }
  bool root() const { return root_; }
  int count() const { return count_; }
  std::uint32_t left() const { return left_; }
  std::uint32_t right() const { return right_; }
  const unsigned char* key(int i) const { return keys_.data() + static_cast<std::size_t>(i) * keyLength_; }
  std::uint16_t keyLength() const { return keyLength_; }
  std::uint32_t recno(int i) const { return recnos_[static_cast<std::size_t>(i)]; }
  std::uint32_t child(int i) const { return children_[static_cast<std::size_t>(i)]; }

 private:
  void decodeLeaf(const unsigned char* page, const KeyShape& shape, const std::string& file, bool orderChecked);
  void decodeBranch(const unsigned char* page, std::uint64_t fileSize, const std::string& file,
                    bool orderChecked);

  std::uint32_t offset_ = kNoPage;
  bool leaf_ = false;
  bool root_ = false;
  int count_ = 0;
  std::uint32_t left_ = kNoPage;
  std::uint32_t right_ = kNoPage;
  std::uint16_t keyLength_ = 0;
  std::vector<unsigned char> keys_;
  std::vector<std::uint32_t> recnos_;
  std::vector<std::uint32_t> children_;
};

}  // namespace kit::table
