#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/table/CdxFile.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "tools/dbfwriter/IndexBuilder.h"

namespace dbfw {

namespace {

// The writer's open index as the engine reads files: the tag directory and
// headers come through the engine's CDX reader. Read without the index lock,
// as the editor holds the file shared and rebuilds the whole index anyway.
class EditedIndex final : public kit::table::RandomAccessFile {
 public:
  explicit EditedIndex(const File& file) : file_(file) {}
  const std::string& name() const override { return file_.path(); }
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
    return file_.readSome(offset, buffer, n);
  }
  kit::table::FileStamp stamp() const override {
    kit::table::FileStamp s;
    s.size = file_.size();
    return s;
  }
  bool lockIndexRead(int) override { return true; }
  void unlockIndexRead() override {}
  bool live() const override { return false; }

 private:
  const File& file_;
};

}  // namespace

IndexDescription describeIndex(const File& cdx) {
  kit::table::CdxFile index(std::make_unique<EditedIndex>(cdx), 0);
  std::vector<kit::table::CdxFile::DirectoryEntry> entries = index.directory();
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.header < b.header; });
  IndexDescription out;
  const kit::table::CdxFile::ReadScope scope(index);
  out.counter = index.tagHeader(0).counter;
  for (const auto& e : entries) {
    const kit::table::CdxTagHeader h = index.tagHeader(e.header);
    TagDef t;
    t.name = e.name;
    t.unique = (h.options & kit::table::kCdxUnique) != 0;
    t.descending = h.descending;
    t.forExpression = h.forExpression;
    t.expression = h.keyExpression;
    out.counter = std::max(out.counter, h.counter);
    out.tags.push_back(t);
  }
  return out;
}

TableEditor::TableEditor(const std::string& table) : path_(dbfPathFor(table)) {
  dbf_ = File::open(path_, false);
  dbf_.shareLock(false);
  header_ = readHeader(dbf_);
  const std::string fptPath = companionPath(path_, ".fpt");
  if (hasMemo(header_.fields) && std::filesystem::exists(fptPath)) {
    fpt_ = File::open(fptPath, false);
    fpt_.shareLock(false);
  }
  const std::string cdxPath = companionPath(path_, ".cdx");
  if (std::filesystem::exists(cdxPath)) {
    cdx_ = File::open(cdxPath, false);
    cdx_.shareLock(false);
    IndexDescription d = describeIndex(cdx_);
    tags_ = std::move(d.tags);
    counter_ = d.counter;
  }
}

void TableEditor::checkRecno(std::uint32_t recno) const {
  if (recno < 1 || recno > header_.recordCount) fail("no such record", std::to_string(recno), kit::EG_BOUND);
}

std::string TableEditor::readRecord(std::uint32_t recno) const {
  checkRecno(recno);
  std::string rec(header_.recordLength, '\0');
  dbf_.readAt(header_.headerLength + std::uint64_t{recno - 1} * header_.recordLength, rec.data(), rec.size());
  return rec;
}

MemoWriter* TableEditor::memo() {
  if (!memo_ && fpt_.isOpen()) memo_ = std::make_unique<MemoWriter>(MemoWriter::append(fpt_));
  return memo_.get();
}

void TableEditor::touchHeader() { writeCountAndDate(dbf_, kit::Date::today(), header_.recordCount); }

void TableEditor::replace(std::uint32_t recno, const std::vector<FieldChange>& changes) {
  std::string rec = readRecord(recno);
  for (const auto& [name, value] : changes) {
    const int i = findField(header_.fields, name);
    if (i < 0) fail("no such field", name, kit::EG_ARG);
    const FieldLayout& f = header_.fields[static_cast<std::size_t>(i)];
    encodeField(f, value, f.type == 'M' ? memo() : nullptr, rec.data() + f.offset);
  }
  if (memo_) memo_->finish();
  // One write for the whole record, so a reader never sees half of it.
  dbf_.writeAt(header_.headerLength + std::uint64_t{recno - 1} * header_.recordLength, rec);
  touchHeader();
}

void TableEditor::setDeleted(std::uint32_t recno, bool deleted) {
  checkRecno(recno);
  const char mark = deleted ? '*' : ' ';
  dbf_.writeAt(header_.headerLength + std::uint64_t{recno - 1} * header_.recordLength, &mark, 1);
  touchHeader();
}

std::uint32_t TableEditor::append(const std::vector<kit::Value>& values, bool deleted) {
  const RecordEncoder encoder(header_.fields);
  std::string rec;
  encoder.encode(values, deleted, hasMemo(header_.fields) ? memo() : nullptr, rec);
  if (memo_) memo_->finish();
  rec += kit::table::kDbfEndOfData;
  dbf_.writeAt(header_.headerLength + std::uint64_t{header_.recordCount} * header_.recordLength, rec);
  ++header_.recordCount;
  touchHeader();
  return header_.recordCount;
}

void TableEditor::rebuildIndex() {
  if (!cdx_.isOpen()) return;
  const IndexBuilder builder(tags_, header_.fields);
  ++counter_;
  builder.write(cdx_, [&](const RecordVisitor& visit) { scanRecords(dbf_, header_, visit); }, counter_);
}

void rewriteRecord(const std::string& table, std::uint32_t recno, const std::vector<FieldChange>& changes,
                   std::optional<bool> deleted) {
  TableEditor editor(table);
  if (!changes.empty()) editor.replace(recno, changes);
  if (deleted) editor.setDeleted(recno, *deleted);
  editor.rebuildIndex();
}

}  // namespace dbfw
