// The in-memory table file (tests, fuzzers) and the sharing of the real ones.
#include <algorithm>
#include <cstring>

#include "platform/core/FileShare.h"
#include "platform/table/TableFile.h"

namespace kit::table {

namespace {

class MemoryFile final : public RandomAccessFile {
 public:
  MemoryFile(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
  const std::string& name() const override { return name_; }
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t take = std::min<std::size_t>(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, take);
    return take;
  }
  FileStamp stamp() const override {
    FileStamp s;
    s.size = bytes_.size();
    return s;
  }
  bool lockIndexRead(int) override { return true; }
  void unlockIndexRead() override {}
  bool live() const override { return false; }

 private:
  std::string name_;
  std::string bytes_;
};

}  // namespace

os::ShareFacts shareFactsOf(ShareMode mode) {
  const bool exclusive = mode == ShareMode::Exclusive;
  return os::ShareFacts{.reads = true, .writes = false, .deniesRead = exclusive, .deniesWrite = exclusive};
}

std::unique_ptr<RandomAccessFile> memoryFile(std::string name, std::string bytes) {
  return std::make_unique<MemoryFile>(std::move(name), std::move(bytes));
}

}  // namespace kit::table
