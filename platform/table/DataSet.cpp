#include "platform/table/DataSet.h"

#include <mutex>

#include "platform/core/AppPaths.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Path.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"

namespace kit {

namespace {

DataErrorDisplay& errorDisplay() {
  static DataErrorDisplay display;
  return display;
}

void showError(const Error& e) {
  if (errorDisplay()) {
    errorDisplay()(e);
    return;
  }
  LOGDEBUG(e.DESCRIPTION, e.OPERATION);
}

}  // namespace

void setDataErrorDisplay(DataErrorDisplay display) { errorDisplay() = std::move(display); }

// ---------------------------------------------------------------- source

TCdxDataSource::TCdxDataSource(Object* owner) : owner_(owner) {}
TCdxDataSource::~TCdxDataSource() = default;

void TCdxDataSource::Create(Object* parent) {
  if (parent) owner_ = parent;
  created_ = true;
}

void TCdxDataSource::Destroy() { created_ = false; }

std::string TCdxDataSource::Folder() const {
  std::string folder = cConnect;
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (folder.empty() || folder[0] == '.') folder = executableDir() + folder;
  return path::withSeparator(folder);
}

void TCdxDataSource::RecordError(const Error& error, bool show) {
  error_ = error;
  if (show && lDisplayErrors) showError(error);
}

// ---------------------------------------------------------------- dataset

TDbfDataSet::TDbfDataSet(Object* owner) : owner_(owner) {}
TDbfDataSet::~TDbfDataSet() = default;

void TDbfDataSet::Create(Object* parent) {
  KIT_BUILTIN("TDBFDATASET:CREATE");
  if (parent) owner_ = parent;
  created_ = true;
  const bool wanted = lOpen;
  lOpen = false;
  if (!wanted) return;
  if (!oDataSource || !oDataSource->lCreated()) {
    // Nothing to open the table from: it stays closed, without a failure.
    error_ = Error(table::describeGenCode(EG_OPEN), cName + ": the dataset has no data source", EG_OPEN);
    if (oDataSource) oDataSource->RecordError(error_, true);
    return;
  }
  Open();
}

void TDbfDataSet::Destroy() {
  Close();
  created_ = false;
}

void TDbfDataSet::fail(const Error& error, bool raiseIt) {
  error_ = error;
  if (oDataSource) oDataSource->RecordError(error, !raiseIt);
  if (lDisplayErrors) showError(error);
  if (raiseIt) raise(error);
}

void TDbfDataSet::Open() {
  KIT_BUILTIN("TDBFDATASET:OPEN");
  if (table_) return;
  std::string name = rtrimmed(cName);
  if (name.empty()) fail(Error(table::describeGenCode(EG_OPEN), "no table name", EG_OPEN), true);
  const bool hasFolder = path::hasSeparator(name);
  const std::string path = hasFolder || !oDataSource ? name : oDataSource->Folder() + name;
  table::TableOptions options;
  options.share = lShared ? table::ShareMode::Shared : table::ShareMode::Exclusive;
  try {
    table_ = table::Table::open(path, options);
  } catch (const Error& e) {
    fail(e, true);
  }
  error_ = Error();
  lOpen = true;
}

void TDbfDataSet::Close() {
  table_.reset();
  lOpen = false;
}

bool TDbfDataSet::Replaced() const { return table_ && !table_->stillAtPaths(); }

table::Table& TDbfDataSet::open_() const {
  if (!table_) table::fail(EG_NOTABLE, className() + ":" + upper(cName));
  return *table_;
}

std::string TDbfDataSet::OrdSetFocus(std::string_view tag) {
  KIT_BUILTIN("TDBFDATASET:ORDSETFOCUS");
  table::Table& t = open_();
  const std::string previous = OrdName();
  if (trimmed(tag).empty()) {
    t.setOrder(-1);
    return previous;
  }
  const int i = t.tagIndex(trimmed(tag));
  if (i < 0) table::fail(EG_NOORDER, t.path() + ": no tag " + std::string(tag));
  t.setOrder(i);
  return previous;
}

std::string TDbfDataSet::OrdName() const {
  if (!table_ || table_->order() < 0) return {};
  return table_->tag(table_->order()).name();
}

std::vector<TagInfo> TDbfDataSet::Tags() const {
  std::vector<TagInfo> out;
  if (!table_) return out;
  for (int i = 0; i < table_->tagCount(); ++i) {
    const auto& tag = table_->tag(i);
    TagInfo info;
    info.name = tag.name();
    info.keyExpression = tag.header().keyExpression;
    info.forExpression = tag.header().forExpression;
    info.unique = tag.unique();
    info.descending = tag.descending();
    info.keyType = static_cast<char>(tag.format().kind);
    info.keyLength = tag.format().length;
    out.push_back(std::move(info));
  }
  return out;
}

bool TDbfDataSet::Seek(const Value& key, bool soft) {
  KIT_BUILTIN("TDBFDATASET:SEEK");
  return open_().seek(key, soft);
}

bool TDbfDataSet::Found() const { return table_ && table_->found(); }
std::uint32_t TDbfDataSet::RecNo() const { return table_ ? table_->recNo() : 0; }
bool TDbfDataSet::Eof() const { return !table_ || table_->eof(); }
bool TDbfDataSet::Bof() const { return !table_ || table_->bof(); }

void TDbfDataSet::GoTop() {
  KIT_BUILTIN("TDBFDATASET:GOTOP");
  open_().goTop();
}

void TDbfDataSet::GoBottom() {
  KIT_BUILTIN("TDBFDATASET:GOBOTTOM");
  open_().goBottom();
}

void TDbfDataSet::GoTo(std::uint32_t recno) {
  KIT_BUILTIN("TDBFDATASET:GOTO");
  open_().goTo(recno);
}

void TDbfDataSet::Skip(long count) {
  KIT_BUILTIN("TDBFDATASET:SKIP");
  open_().skip(count);
}

std::uint32_t TDbfDataSet::RecCount() const { return table_ ? table_->recCount() : 0; }
bool TDbfDataSet::Deleted() const { return table_ && table_->deleted(); }

std::vector<FieldInfo> TDbfDataSet::Fields() const {
  std::vector<FieldInfo> out;
  if (!table_) return out;
  for (const auto& f : table_->header().fields) {
    if (f.system()) continue;
    out.push_back({f.name, f.type, static_cast<int>(f.length), f.decimals, f.nullable()});
  }
  return out;
}

Array TDbfDataSet::DbStruct() const {
  Array out;
  for (const auto& f : Fields())
    out.append(Array{Value(f.name), Value(std::string(1, f.type)), Value(f.length), Value(f.decimals)});
  return out;
}

namespace {
// The name without leading blanks and trailing spaces, as trimmed() makes
// it, without making a string.
std::string_view trimmedView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// Index into the header's fields of the visible field `name`, or -1.
int visibleField(const table::DbfHeader& h, std::string_view name) {
  const int i = h.fieldIndex(trimmedView(name));
  if (i < 0 || h.fields[static_cast<std::size_t>(i)].system()) return -1;
  return i;
}
}  // namespace

int TDbfDataSet::FieldPos(std::string_view name) const {
  if (!table_) return 0;
  const int i = visibleField(table_->header(), name);
  if (i < 0) return 0;
  int pos = 0;
  for (int k = 0; k <= i; ++k)
    if (!table_->header().fields[static_cast<std::size_t>(k)].system()) ++pos;
  return pos;
}

Value TDbfDataSet::Get(std::string_view field) const {
  KIT_BUILTIN("TDBFDATASET:GET");
  const table::Table& t = open_();
  const int i = visibleField(t.header(), field);
  if (i < 0) raise(Error("Message not found", className() + ":" + upper(field), EG_NOMETHOD));
  return t.field(static_cast<std::size_t>(i));
}

Value TDbfDataSet::Get(std::string_view field, int) const { return Get(field); }

Value TDbfDataSet::FieldGet(int pos) const {
  KIT_BUILTIN("TDBFDATASET:FIELDGET");
  const table::Table& t = open_();
  int seen = 0;
  const auto& fields = t.header().fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].system()) continue;
    if (++seen == pos) return t.field(i);
  }
  table::fail(EG_BOUND, className() + ":FIELDGET " + std::to_string(pos));
}

const char* TDbfDataSet::CodePage() const { return table_ ? table_->codePage() : "CP1252"; }

std::string TDbfDataSet::FullPath() const { return table_ ? table_->path() : std::string(); }

}  // namespace kit
