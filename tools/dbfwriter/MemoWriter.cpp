#include "tools/dbfwriter/MemoWriter.h"

#include <string>

#include "platform/table/ByteOrder.h"
#include "platform/core/Error.h"

namespace dbfw {

using kit::table::be16;
using kit::table::be32;
using kit::table::putBe16;
using kit::table::putBe32;

MemoWriter MemoWriter::create(File& file, int blockSize) {
  if (blockSize < 32 || blockSize > 16384)
    fail("memo block size must be 32 to 16384", std::to_string(blockSize), kit::EG_ARG);
  file.truncate(0);
  const auto bs = static_cast<std::uint32_t>(blockSize);
  MemoWriter w(file, blockSize, (kMemoHeaderSize + bs - 1) / bs);
  // The header takes whole blocks; zeros up to the first memo block.
  file.writeAt(0, std::string(w.next_ * bs, '\0'));
  w.finish();
  return w;
}

MemoWriter MemoWriter::append(File& file) {
  unsigned char h[8];
  file.readAt(0, h, sizeof h);
  const auto bs = static_cast<int>(be16(h + 6));
  if (bs < 1) fail("memo file header has no block size", file.path(), kit::EG_CORRUPTION);
  std::uint32_t next = be32(h);
  // Never hand out a block that lies inside the existing file.
  const std::uint64_t used = (file.size() + static_cast<std::uint64_t>(bs) - 1) / static_cast<std::uint64_t>(bs);
  if (used > next) next = static_cast<std::uint32_t>(used);
  return MemoWriter(file, bs, next);
}

std::uint32_t MemoWriter::store(std::string_view bytes) {
  const auto bs = static_cast<std::uint64_t>(blockSize_);
  const std::uint64_t total = 8 + bytes.size();
  const std::uint64_t blocks = (total + bs - 1) / bs;
  if (next_ + blocks > 0xFFFFFFFFull) fail("memo file is full", file_.path(), kit::EG_WRITE);
  std::string block(blocks * bs, '\0');
  auto* p = reinterpret_cast<unsigned char*>(block.data());
  putBe32(p, 1);
  putBe32(p + 4, static_cast<std::uint32_t>(bytes.size()));
  block.replace(8, bytes.size(), bytes);
  const std::uint32_t at = next_;
  file_.writeAt(static_cast<std::uint64_t>(at) * bs, block);
  next_ = static_cast<std::uint32_t>(next_ + blocks);
  return at;
}

void MemoWriter::finish() {
  unsigned char h[8] = {};
  putBe32(h, next_);
  putBe16(h + 6, static_cast<std::uint32_t>(blockSize_));
  file_.writeAt(0, h, sizeof h);
}

}  // namespace dbfw
