// Memo files: FoxPro FPT (block size from the header, blocks with a type and
// a length) and, for dBase III/IV tables, DBT. A memo is read by the block
// number its field stores; nothing else of the file is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/table/TableFile.h"

namespace kit::table {

class MemoFile {
 public:
  virtual ~MemoFile() = default;
  // The memo stored from `block` on; "" for block 0 (no memo). Raises
  // EG_CORRUPTION when the block lies outside the file or its length does.
  virtual std::string read(std::uint32_t block) const = 0;
  virtual std::uint32_t blockSize() const = 0;
  virtual const std::string& name() const = 0;
  virtual bool stillAtPath() const = 0;
};

// Raise EG_CORRUPTION when the header is unusable.
std::unique_ptr<MemoFile> openFptMemo(std::unique_ptr<RandomAccessFile> file);
std::unique_ptr<MemoFile> openDbtMemo(std::unique_ptr<RandomAccessFile> file);

// The largest memo the engine reads (a sanity limit against damaged lengths).
inline constexpr std::uint32_t kMaxMemoBytes = 64u << 20;

}  // namespace kit::table
