// The layout of a CDX compound index (FoxPro / Visual FoxPro compact index),
// known once: the engine reads pages with it (CdxPage, CdxFile, CdxTag) and
// the table writer writes them with it (tools/dbfwriter: CdxNodes,
// IndexBuilder). Offsets are bytes from the start of a tag header or of a
// page; numbers are little-endian unless said otherwise. FORMAT.md tells the
// same in prose; tests write their pages by hand, as an oracle apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::table {

// A CDX is a sequence of pages. A tag (and the tag directory at offset 0)
// starts with a header of two pages; its keys live in a B+tree of interior
// (branch) and leaf pages.
inline constexpr std::uint32_t kCdxPageSize = 512;
inline constexpr std::uint32_t kCdxHeaderSize = 2 * kCdxPageSize;
inline constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;  // no page (-1 as stored)
inline constexpr std::uint16_t kMaxKeyLength = 240;

// The byte of a CDX that readers lock shared while they walk the index and
// writers exclusively while they change it.
inline constexpr std::uint64_t kIndexLockByte = 0x7FFFFFFEull;

// Tag header.
inline constexpr std::size_t kCdxRootAt = 0;         // 4: root page
inline constexpr std::size_t kCdxFreeListAt = 4;     // 4: free page list (kNoPage or 0: none)
inline constexpr std::size_t kCdxCounterAt = 8;      // 4: the writers' update counter
inline constexpr std::size_t kCdxKeyLengthAt = 12;   // 2: key length
inline constexpr std::size_t kCdxOptionsAt = 14;     // 1: option bits, below
inline constexpr std::size_t kCdxSignatureAt = 15;   // 1: kCdxSignature
inline constexpr std::size_t kCdxDescendingAt = 502;       // 2: 1 descending
inline constexpr std::size_t kCdxForStartAt = 504;         // 2: FOR expression, from the pool's start
inline constexpr std::size_t kCdxForLengthAt = 506;        // 2: its length, NUL included
inline constexpr std::size_t kCdxKeyStartAt = 508;         // 2: key expression, from the pool's start
inline constexpr std::size_t kCdxKeyExprLengthAt = 510;    // 2: its length, NUL included
inline constexpr std::size_t kCdxExpressionsAt = kCdxPageSize;  // the expression pool: the second page
inline constexpr std::size_t kCdxExpressionPool = kCdxHeaderSize - kCdxExpressionsAt;
inline constexpr std::uint8_t kCdxSignature = 1;

// Option bits.
inline constexpr std::uint8_t kCdxUnique = 0x01;
inline constexpr std::uint8_t kCdxNullableKey = 0x02;  // keys carry a null-marker byte first
inline constexpr std::uint8_t kCdxCandidate = 0x04;    // VFP
inline constexpr std::uint8_t kCdxHasFor = 0x08;
inline constexpr std::uint8_t kCdxCompact = 0x20;
inline constexpr std::uint8_t kCdxCompound = 0x40;
inline constexpr std::uint8_t kCdxDirectory = 0x80;    // the tag directory's header

// The tag directory, a tag of its own whose header is at this offset: keys
// are tag names of this length (blank-padded, upper case), record numbers
// the offsets of the tags' headers.
inline constexpr std::uint32_t kCdxDirectoryAt = 0;
inline constexpr std::uint16_t kCdxTagNameLength = 10;

// Every node page starts with these.
inline constexpr std::size_t kCdxAttrAt = 0;    // 2: attributes, below
inline constexpr std::size_t kCdxCountAt = 2;   // 2: key count
inline constexpr std::size_t kCdxLeftAt = 4;    // 4: left sibling (kNoPage: none)
inline constexpr std::size_t kCdxRightAt = 8;   // 4: right sibling (kNoPage: none)
inline constexpr std::size_t kCdxNodeHeadSize = 12;

// Node attributes.
inline constexpr std::uint16_t kCdxInterior = 0x00;
inline constexpr std::uint16_t kCdxRoot = 0x01;
inline constexpr std::uint16_t kCdxLeaf = 0x02;
inline constexpr std::uint16_t kCdxCandidateNode = 0x04;  // VFP, in the nodes of candidate tags
inline constexpr std::uint16_t kCdxAttrMask = kCdxRoot | kCdxLeaf | kCdxCandidateNode;

// Interior (branch) page: from kCdxNodeHeadSize, entries of the key, then
// the record number and the child page, both big-endian. Each entry names
// the greatest key of its child.
inline constexpr std::size_t kCdxBranchEntriesAt = kCdxNodeHeadSize;
inline constexpr std::size_t kCdxBranchRecnoAfterKey = 0;  // 4, big-endian
inline constexpr std::size_t kCdxBranchChildAfterKey = 4;  // 4, big-endian
inline constexpr std::size_t kCdxBranchNumbers = 8;        // bytes after the key
inline constexpr std::size_t kCdxBranchSpace = kCdxPageSize - kCdxBranchEntriesAt;

inline constexpr std::size_t cdxBranchEntrySize(std::size_t keyLength) { return keyLength + kCdxBranchNumbers; }

// Leaf page: after the node head, the packing of its entries; from
// kCdxLeafEntriesAt each entry's packed numbers (one little-endian integer
// of kCdxEntryBytesAt bytes: record number, duplicate count, trailing count
// from the low bits up); the key bytes that remain after dropping the
// leading bytes shared with the key before (duplicate count) and the
// trailing fill (trailing count) are stored from the page's end backwards.
inline constexpr std::size_t kCdxFreeSpaceAt = 12;   // 2: bytes unused
inline constexpr std::size_t kCdxRecMaskAt = 14;     // 4: record-number mask
inline constexpr std::size_t kCdxDupMaskAt = 18;     // 1: duplicate-count mask
inline constexpr std::size_t kCdxTrailMaskAt = 19;   // 1: trailing-count mask
inline constexpr std::size_t kCdxRecBitsAt = 20;     // 1: record-number bits
inline constexpr std::size_t kCdxDupBitsAt = 21;     // 1: duplicate-count bits
inline constexpr std::size_t kCdxTrailBitsAt = 22;   // 1: trailing-count bits
inline constexpr std::size_t kCdxEntryBytesAt = 23;  // 1: bytes of one entry's packed numbers
inline constexpr std::size_t kCdxLeafEntriesAt = 24;
inline constexpr std::size_t kCdxLeafSpace = kCdxPageSize - kCdxLeafEntriesAt;

}  // namespace kit::table
