#include <filesystem>

#include "tools/dbfwriter/CdxNodes.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "tools/dbfwriter/IndexBuilder.h"

namespace dbfw {

namespace {

void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

TableWriter::TableWriter(const std::string& table, TableDef def)
    : def_(std::move(def)), encoder_(layoutFields(def_.fields)) {
  const IndexBuilder checkTags(def_.tags, encoder_.fields());  // bad tags fail before any file is touched
  const bool memo = hasMemo(encoder_.fields());
  const std::string path = dbfPathFor(table);
  const std::string fptPath = companionPath(path, ".fpt");
  const std::string cdxPath = companionPath(path, ".cdx");

  // Every file is locked before any is emptied, so a table in use stays whole.
  // A failure here leaves existing files untouched and removes new ones.
  const bool existed[] = {std::filesystem::exists(path), std::filesystem::exists(fptPath),
                          std::filesystem::exists(cdxPath)};
  try {
    dbf_ = File::open(path, true);
    dbf_.shareLock(true);
    if (memo) {
      fpt_ = File::open(fptPath, true);
      fpt_.shareLock(true);
    }
    if (!def_.tags.empty()) {
      cdx_ = File::open(cdxPath, true);
      cdx_.shareLock(true);
    }
  } catch (...) {
    dbf_.close();
    fpt_.close();
    cdx_.close();
    if (!existed[0]) removeQuietly(path);
    if (memo && !existed[1]) removeQuietly(fptPath);
    if (!def_.tags.empty() && !existed[2]) removeQuietly(cdxPath);
    throw;
  }
  if (!memo) removeQuietly(fptPath);
  if (def_.tags.empty()) removeQuietly(cdxPath);

  dbf_.truncate(0);
  if (cdx_.isOpen()) cdx_.truncate(0);
  if (memo) memo_ = std::make_unique<MemoWriter>(MemoWriter::create(fpt_, def_.memoBlockSize));

  header_.version = memo ? kit::table::kDbfVersionFoxMemo : kit::table::kDbfVersionPlain;
  lastUpdate_ = def_.lastUpdate.empty() ? kit::Date::today() : def_.lastUpdate;
  lastUpdate_.ymd(header_.lastUpdateYear, header_.lastUpdateMonth, header_.lastUpdateDay);
  header_.tableFlags = def_.tags.empty() ? 0 : kit::table::kDbfStructuralIndex;
  header_.codePageMark = def_.codePage;
  header_.fields = encoder_.fields();
  header_.headerLength = kit::table::dbfHeaderLengthFor(header_.fields.size());
  header_.recordLength = static_cast<std::uint16_t>(encoder_.length());
  dbf_.writeAt(0, kit::table::encodeDbfHeader(header_));
}

TableWriter::~TableWriter() {
  if (finished_) return;
  const std::string paths[] = {dbf_.path(), fpt_.path(), cdx_.path()};
  dbf_.close();
  fpt_.close();
  cdx_.close();
  for (const std::string& p : paths)
    if (!p.empty()) removeQuietly(p);
}

std::uint32_t TableWriter::append(const std::vector<kit::Value>& values, bool deleted) {
  if (finished_) fail("the table is already finished", dbf_.path(), kit::EG_WRITE);
  if (records_ == 0xFFFFFFFFu) fail("too many records", dbf_.path(), kit::EG_WRITE);
  encoder_.encode(values, deleted, memo_.get(), record_);
  pending_ += record_;
  ++records_;
  if (pending_.size() >= (4u << 20)) flushRecords();
  return records_;
}

void TableWriter::setDeleted(std::uint32_t recno, bool deleted) {
  if (recno < 1 || recno > records_) fail("no such record", std::to_string(recno), kit::EG_BOUND);
  const char mark = deleted ? '*' : ' ';
  if (recno >= pendingFirst_) {
    pending_[std::size_t{recno - pendingFirst_} * header_.recordLength] = mark;
  } else {
    dbf_.writeAt(header_.headerLength + std::uint64_t{recno - 1} * header_.recordLength, &mark, 1);
  }
}

void TableWriter::flushRecords() {
  if (pending_.empty()) return;
  dbf_.writeAt(header_.headerLength + std::uint64_t{pendingFirst_ - 1} * header_.recordLength, pending_);
  pending_.clear();
  pendingFirst_ = records_ + 1;
}

void TableWriter::finish() {
  if (finished_) return;
  flushRecords();
  header_.recordCount = records_;
  const char eof = kit::table::kDbfEndOfData;
  dbf_.writeAt(header_.headerLength + std::uint64_t{records_} * header_.recordLength, &eof, 1);
  writeCountAndDate(dbf_, lastUpdate_, records_);
  if (memo_) memo_->finish();
  if (cdx_.isOpen()) {
    const IndexBuilder builder(def_.tags, header_.fields);
    builder.write(cdx_, [&](const RecordVisitor& visit) { scanRecords(dbf_, header_, visit); }, 0);
  }
  finished_ = true;
  dbf_.close();
  fpt_.close();
  cdx_.close();
}

}  // namespace dbfw
