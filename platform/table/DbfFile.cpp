#include "platform/table/DbfFile.h"

#include <charconv>
#include <cstring>

#include "platform/table/ByteOrder.h"
#include "platform/table/TableError.h"

namespace kit::table {

DbfFile::DbfFile(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {
  char fixed[kDbfFixedHeader];
  const std::size_t got = file_->readAt(0, fixed, sizeof fixed);
  const std::uint16_t headerLength = dbfHeaderLength(std::string_view(fixed, got), name());
  std::string bytes(headerLength, '\0');
  const std::size_t all = file_->readAt(0, bytes.data(), headerLength);
  header_ = parseDbfHeader(std::string_view(bytes.data(), all), name());

  // A writer appends the record and raises the count in two steps, so one
  // record may be missing while we look; more means the file was cut.
  const std::uint64_t size = file_->stamp().size;
  const std::uint64_t whole = header_.headerLength +
                              static_cast<std::uint64_t>(header_.recordCount) * header_.recordLength;
  if (header_.recordCount > 0 && size + header_.recordLength < whole)
    failCorrupt(name(), "the file holds fewer records than its header counts (" +
                            std::to_string(header_.recordCount) + ")");
}

std::uint32_t DbfFile::readRecordCount() const {
  unsigned char b[4];
  if (file_->readAt(4, b, 4) != 4) failCorrupt(name(), "header cut short");
  return le32(b);
}

bool DbfFile::readRecord(std::uint32_t recno, char* out) const {
  if (recno == 0) return false;
  const std::uint64_t at =
      header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
  if (file_->readAt(at, out, header_.recordLength) == header_.recordLength) return true;
  // Only the last counted record may be missing (a writer appending it); a
  // record further back missing means the file was cut.
  if (recno < readRecordCount())
    failCorrupt(name(), "record " + std::to_string(recno) + " lies beyond the end of the file");
  return false;
}

}  // namespace kit::table
