#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "Bytes.h"
#include "CdxNodes.h"
#include "DbfWriter.h"
#include "Error.h"
#include "IndexBuilder.h"

namespace dbfw {

namespace {

[[noreturn]] void damagedIndex(const File& f, const std::string& why) {
  fail("damaged compound index: " + why, f.path(), kit::EG_CORRUPTION);
}

std::string poolText(const unsigned char* header, std::uint32_t pos, std::uint32_t len) {
  if (pos >= 512 || len == 0) return {};
  len = std::min<std::uint32_t>(len, 512 - pos);
  const char* p = reinterpret_cast<const char*>(header + 512 + pos);
  return std::string(p, strnlen(p, len));
}

}  // namespace

IndexDescription describeIndex(const File& cdx) {
  const std::uint64_t size = cdx.size();
  unsigned char head[kIndexHeaderSize];
  if (size < kIndexHeaderSize + kNodeSize) damagedIndex(cdx, "too short");
  cdx.readAt(0, head, sizeof head);
  IndexDescription out;
  out.counter = le32(head + 8);
  const int dirKeyLength = static_cast<int>(le16(head + 12));
  if (dirKeyLength < 1 || dirKeyLength > 240) damagedIndex(cdx, "bad directory key length");

  auto readNode = [&](std::uint32_t at, unsigned char* node) {
    if (at % kNodeSize != 0 || std::uint64_t{at} + kNodeSize > size) damagedIndex(cdx, "node outside the file");
    cdx.readAt(at, node, kNodeSize);
  };
  // Down the leftmost path to the first leaf, then along the leaves.
  unsigned char node[kNodeSize];
  std::uint32_t at = le32(head);
  std::set<std::uint32_t> seen;
  for (;;) {
    if (!seen.insert(at).second) damagedIndex(cdx, "loop in the tag directory");
    readNode(at, node);
    if (node[0] & kLeaf) break;
    if (le16(node + 2) == 0) damagedIndex(cdx, "empty interior node");
    at = be32(node + 12 + dirKeyLength + 4);
  }
  std::vector<std::pair<std::uint32_t, std::string>> tags;
  for (;;) {
    for (const LeafEntry& e : decodeLeaf(node, dirKeyLength, ' ')) tags.emplace_back(e.recno, kit::rtrimmed(e.key));
    const std::uint32_t right = le32(node + 8);
    if (right == 0xFFFFFFFFu) break;
    if (!seen.insert(right).second) damagedIndex(cdx, "loop in the tag directory");
    readNode(right, node);
    if (!(node[0] & kLeaf)) damagedIndex(cdx, "directory leaf expected");
  }
  std::sort(tags.begin(), tags.end());
  for (const auto& [offset, name] : tags) {
    if (std::uint64_t{offset} + kIndexHeaderSize > size) damagedIndex(cdx, "tag header outside the file");
    unsigned char h[kIndexHeaderSize];
    cdx.readAt(offset, h, sizeof h);
    TagDef t;
    t.name = name;
    t.unique = (h[14] & kOptUnique) != 0;
    t.descending = le16(h + 502) != 0;
    t.forExpression = poolText(h, le16(h + 504), le16(h + 506));
    t.expression = poolText(h, le16(h + 508), le16(h + 510));
    out.counter = std::max(out.counter, le32(h + 8));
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
  if (recno < 1 || recno > header_.records) fail("no such record", std::to_string(recno), kit::EG_BOUND);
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

void TableEditor::touchHeader() { writeCountAndDate(dbf_, kit::Date::today(), header_.records); }

void TableEditor::replace(std::uint32_t recno, const std::vector<FieldChange>& changes) {
  std::string rec = readRecord(recno);
  for (const auto& [name, value] : changes) {
    const int i = findField(header_.fields, name);
    if (i < 0) fail("no such field", name, kit::EG_ARG);
    const FieldLayout& f = header_.fields[static_cast<std::size_t>(i)];
    encodeField(f, value, f.type == FieldType::Memo ? memo() : nullptr, rec.data() + f.offset);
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
  rec += kEndOfData;
  dbf_.writeAt(header_.headerLength + std::uint64_t{header_.records} * header_.recordLength, rec);
  ++header_.records;
  touchHeader();
  return header_.records;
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
