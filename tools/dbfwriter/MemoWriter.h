// The FPT memo file: a 512-byte header (next free block and block size, both
// big-endian) and memo blocks, each a big-endian type (1 = text) and length
// followed by the bytes, padded to whole blocks.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/dbfwriter/DbfTypes.h"
#include "tools/dbfwriter/FileIo.h"

namespace dbfw {

inline constexpr int kMemoHeaderSize = 512;

class MemoWriter final : public MemoSink {
 public:
  // A new, empty memo file in `file` (its contents are replaced).
  static MemoWriter create(File& file, int blockSize);
  // Appends to an existing memo file, taking its header's values.
  static MemoWriter append(File& file);

  std::uint32_t store(std::string_view bytes) override;
  // Writes the header with the next free block.
  void finish();
  int blockSize() const { return blockSize_; }
  std::uint32_t nextBlock() const { return next_; }

 private:
  MemoWriter(File& file, int blockSize, std::uint32_t next) : file_(file), blockSize_(blockSize), next_(next) {}
  File& file_;
  int blockSize_;
  std::uint32_t next_;
};

}  // namespace dbfw
