#include "platform/table/Table.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/core/CodePage.h"
#include "platform/core/Path.h"
#include "platform/table/TableError.h"

namespace kit::table {

namespace {

// The path without its extension, and whether it had one.
std::string withoutExtension(const std::string& path, bool* had = nullptr) {
  const std::string_view stripped = kit::path::withoutExtension(path);
  if (had) *had = stripped.size() != path.size();
  return std::string(stripped);
}

std::unique_ptr<RandomAccessFile> openBeside(const std::string& base, const char* ext, ShareMode mode) {
  const auto found = findFileNoCase(base + ext);
  if (!found) return nullptr;
  return openTableFile(*found, mode);
}

// Entries walked per hold of the read lock.
constexpr int kWalkBatch = 4096;

}  // namespace

std::unique_ptr<Table> Table::open(const std::string& path, const TableOptions& options) {
  bool hasExtension = false;
  withoutExtension(path, &hasExtension);
  const std::string wanted = hasExtension ? path : path + ".dbf";
  const auto found = findFileNoCase(wanted);
  if (!found) failOpen(wanted, "file not found", ENOENT);

  auto dbf = std::make_unique<DbfFile>(openTableFile(*found, options.share));
  const std::string base = withoutExtension(*found);
  auto cdx = openBeside(base, ".cdx", options.share);
  std::unique_ptr<MemoFile> memo;
  if (dbf->header().hasMemoFields()) {
    if (auto fpt = openBeside(base, ".fpt", options.share))
      memo = openFptMemo(std::move(fpt));
    else if (auto dbt = openBeside(base, ".dbt", options.share))
      memo = openDbtMemo(std::move(dbt));
    else
      failOpen(base + ".fpt", "memo file not found", ENOENT);
  }
  return std::make_unique<Table>(std::move(dbf), std::move(cdx), std::move(memo), options.lockWaitMs);
}

bool Table::stillAtPaths() const {
  return dbf_->stillAtPath() && (!cdx_ || cdx_->stillAtPath()) && (!memo_ || memo_->stillAtPath());
}

Table::Table(std::unique_ptr<DbfFile> dbf, std::unique_ptr<RandomAccessFile> cdx,
             std::unique_ptr<MemoFile> memo, int lockWaitMs)
    : dbf_(std::move(dbf)), memo_(std::move(memo)) {
  record_.assign(dbf_->recordLength(), ' ');
  scratch_.assign(dbf_->recordLength(), ' ');
  if (cdx) {
    cdx_ = std::make_unique<CdxFile>(std::move(cdx), lockWaitMs);
    loadTags();
    calibrateChecks();
  }
  order_ = tags_.empty() ? -1 : 0;
  goTop();
}

Table::~Table() = default;

void Table::loadTags() {
  // Every tag's header under one read lock.
  const std::vector<CdxTagHeader> headers = cdx_->withRetries([&] {
    std::vector<CdxTagHeader> read;
    for (const auto& entry : cdx_->directory()) read.push_back(cdx_->tagHeader(entry.header));
    return read;
  });
  for (std::size_t t = 0; t < headers.size(); ++t) {
    const auto& entry = cdx_->directory()[t];
    const CdxTagHeader& h = headers[t];
    const KeyFormat format = keyFormatFor(h.keyExpression, h.keyLength,
                                          (h.options & kCdxNullableKey) != 0, header());
    checks_.emplace_back(h.keyExpression, format, header());
    tags_.push_back(std::make_unique<CdxTag>(*cdx_, entry.name, entry.header, h, format));
    cursors_.push_back(std::make_unique<CdxCursor>(*tags_.back()));
  }
}

// A tag whose first entries do not match their records computes its keys
// some way the check does not know (a collation, say): it goes unchecked.
void Table::calibrateChecks() {
  const std::uint32_t count = recCount();
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    if (!checks_[i].active()) continue;
    CdxCursor& c = *cursors_[i];
    bool agree = true;
    try {
      agree = cdx_->withRetries([&] {
        c.resetBudget();
        c.first();
        int seen = 0;
        for (int looked = 0; c.valid() && seen < 8 && looked < 64; c.next(), ++looked) {
          const std::uint32_t r = c.recno();
          if (r > count || !dbf_->readRecord(r, scratch_.data()) || recordDeleted(scratch_.data())) continue;
          if (!checks_[i].matches(c.key(), scratch_.data(), header())) return false;
          ++seen;
        }
        return true;
      });
    } catch (const Error&) {
      // A damaged tag fails when it is used, not when the table opens.
    }
    if (!agree) checks_[i].disable();
  }
}

const char* Table::codePage() const { return codePageForMark(header().codePageMark); }

int Table::tagIndex(std::string_view name) const {
  for (std::size_t i = 0; i < tags_.size(); ++i)
    if (equalsNoCase(tags_[i]->name(), name)) return static_cast<int>(i);
  return -1;
}

void Table::setOrder(int tag) {
  if (tag < -1 || tag >= tagCount()) fail(EG_NOORDER, path() + ": order " + std::to_string(tag));
  if (tag != order_) keyKnown_ = false;
  order_ = tag;
}

// ---------------------------------------------------------------- positions

bool Table::counted(std::uint32_t recno) {
  if (recno >= 1 && recno <= knownCount_) return true;
  return recno >= 1 && recno <= recCount();
}

bool Table::acceptable(const CdxCursor& c) {
  const std::uint32_t recno = c.recno();
  return counted(recno) && dbf_->readRecord(recno, scratch_.data()) && !recordDeleted(scratch_.data()) &&
         checks_[static_cast<std::size_t>(order_)].matches(c.key(), scratch_.data(), header());
}

void Table::standOn(std::uint32_t recno, const unsigned char* key) {
  recno_ = recno;
  record_.swap(scratch_);
  eof_ = false;
  bof_ = false;
  if (key) {
    key_.assign(reinterpret_cast<const char*>(key), activeTag().format().length);
    keyKnown_ = true;
  } else {
    keyKnown_ = false;
  }
}

void Table::standAtEnd(std::uint32_t count) {
  recno_ = count + 1;
  eof_ = true;
  keyKnown_ = false;
  std::memset(record_.data(), ' ', record_.size());
}

void Table::goEnd() {
  standAtEnd(recCount());
  bof_ = false;
  found_ = false;
}

namespace {

// One step in stored order: forwards or backwards.
void stepStored(CdxCursor& c, bool physicalForward) {
  if (physicalForward) c.next();
  else c.prev();
}

// Puts the cursor on the entry one step past (key, recno) in stored order,
// forwards or backwards, whether that entry is still in the tag or not (the
// index may have changed since it was seen): how a walk resumes in a new
// read scope and a skip leaves the current record's entry.
void resumePast(CdxCursor& c, std::string_view key, std::uint32_t recno, bool physicalForward) {
  c.seekEntry(reinterpret_cast<const unsigned char*>(key.data()), recno);
  const bool exact = c.valid() && c.recno() == recno && std::memcmp(c.key(), key.data(), key.size()) == 0;
  // c stands on the first entry at or after (key, recno), in stored order.
  if (physicalForward) {
    if (exact) c.next();
  } else if (c.valid()) {
    c.prev();
  } else {
    c.last();
  }
}

}  // namespace

// One step in the order the tag is read in (a descending tag backwards).
void Table::stepLogical(CdxCursor& c, bool forward) { stepStored(c, forward != activeTag().descending()); }

// From the cursor's entry on, in the given direction, to the first entry
// whose record is there and not deleted; reads it into scratch_.
bool Table::settle(CdxCursor& c, bool forward) {
  while (c.valid()) {
    if (acceptable(c)) return true;
    stepLogical(c, forward);
  }
  return false;
}

// Puts the cursor on the entry one step from the current record in the
// given direction (that record's own entry may have gone or moved).
void Table::relocate(CdxCursor& c, bool forward) {
  const bool physicalForward = forward != activeTag().descending();
  if (keyKnown_) {
    resumePast(c, key_, recno_, physicalForward);
    return;
  }
  // The record was reached another way: find its entry by walking.
  c.first();
  while (c.valid() && c.recno() != recno_) c.next();
  if (c.valid()) {
    stepStored(c, physicalForward);
  } else if (physicalForward) {
    c.first();  // not in this tag (a FOR condition): from the start or the end
  } else {
    c.last();
  }
}

void Table::goTop() { goEdge(true); }
void Table::goBottom() { goEdge(false); }

// Stands on the first visible record of the active order (top) or the last.
void Table::goEdge(bool top) {
  found_ = false;
  bof_ = false;
  if (order_ < 0) {
    const std::uint32_t count = recCount();
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t r = top ? i + 1 : count - i;
      // Only the last counted record can be missing (a writer appending it).
      if (dbf_->readRecord(r, scratch_.data()) && !recordDeleted(scratch_.data())) {
        standOn(r, nullptr);
        return;
      }
    }
  } else {
    CdxCursor& c = *cursors_[static_cast<std::size_t>(order_)];
    const bool ok = cdx_->withRetries([&] {
      c.resetBudget();
      if (activeTag().descending() == top) c.last();
      else c.first();
      const bool settled = settle(c, top);
      if (settled) standOn(c.recno(), c.key());
      return settled;
    });
    if (ok) return;
  }
  standAtEnd(recCount());
  bof_ = true;
}

void Table::goTo(std::uint32_t recno) {
  found_ = false;
  bof_ = false;
  if (counted(recno) && dbf_->readRecord(recno, scratch_.data()))
    standOn(recno, nullptr);
  else
    standAtEnd(recCount());
}

void Table::skip(long count) {
  if (count == 0) {
    // Re-reads the current record.
    if (!eof_) goTo(recno_);
    return;
  }
  found_ = false;
  if (order_ < 0) naturalSkip(count);
  else indexSkip(count);
}

void Table::naturalSkip(long n) {
  const std::uint32_t count = recCount();
  const bool forward = n > 0;
  // Unsigned: the count may be the most negative long.
  unsigned long steps = forward ? static_cast<unsigned long>(n) : 0ul - static_cast<unsigned long>(n);
  if (eof_ && forward) return;
  std::uint32_t r = eof_ ? count + 1 : recno_;
  bof_ = false;
  while (steps-- > 0) {
    bool moved = false;
    if (forward) {
      for (std::uint32_t x = r + 1; x <= count; ++x) {
        if (!dbf_->readRecord(x, scratch_.data())) break;
        if (!recordDeleted(scratch_.data())) {
          r = x;
          moved = true;
          break;
        }
      }
      if (!moved) {
        standAtEnd(count);
        return;
      }
    } else {
      for (std::uint32_t x = r > count + 1 ? count : r - 1; x >= 1; --x) {
        if (dbf_->readRecord(x, scratch_.data()) && !recordDeleted(scratch_.data())) {
          r = x;
          moved = true;
          break;
        }
      }
      if (!moved) {
        goTop();
        bof_ = true;
        return;
      }
    }
    standOn(r, nullptr);
  }
}

void Table::indexSkip(long n) {
  const bool forward = n > 0;
  if (eof_ && forward) return;
  if (eof_) {
    goBottom();
    if (eof_) return;
    ++n;  // the move to the last record was the first step back
    if (n == 0) return;
  }
  const unsigned long steps = forward ? static_cast<unsigned long>(n) : 0ul - static_cast<unsigned long>(n);
  CdxCursor& c = *cursors_[static_cast<std::size_t>(order_)];
  const bool settled = cdx_->withRetries([&] {
    c.resetBudget();
    relocate(c, forward);
    bool ok = settle(c, forward);
    for (unsigned long left = steps - 1; ok && left > 0; --left) {
      stepLogical(c, forward);
      ok = settle(c, forward);
    }
    if (ok) standOn(c.recno(), c.key());
    return ok;
  });
  if (settled) {
    bof_ = false;
  } else if (forward) {
    standAtEnd(recCount());
  } else {
    goTop();
    bof_ = true;
  }
}

bool Table::seek(const Value& key, bool soft) {
  if (order_ < 0) fail(EG_NOORDER, path() + ": no index order is active to seek in");
  return seekKey(makeSearchKey(activeTag().format(), key), soft);
}

bool Table::seekKey(const SearchKey& key, bool soft) {
  if (order_ < 0) fail(EG_NOORDER, path() + ": no index order is active to seek in");
  CdxCursor& c = *cursors_[static_cast<std::size_t>(order_)];
  const auto* k = reinterpret_cast<const unsigned char*>(key.bytes.data());
  const std::size_t n = std::min<std::size_t>(key.bytes.size(), activeTag().format().length);
  const bool descending = activeTag().descending();

  // Ascending: the first stored entry at or above the key. Descending, read
  // backwards: the last one at or below it. A value no key can equal lies
  // on one side of its bytes.
  const bool after = key.neverEqual ? key.above : descending;
  enum class Outcome { Found, After, End, Missing };
  const Outcome outcome = cdx_->withRetries([&] {
    c.resetBudget();
    c.seek(k, n, after);
    if (descending) {
      if (c.valid()) c.prev();
      else c.last();
    }
    // The first entry in the order's direction from the key whose record is
    // there; a key that stops matching ends a plain seek without reading on.
    for (; c.valid(); stepLogical(c, true)) {
      const bool equal = !key.neverEqual && std::memcmp(c.key(), k, n) == 0;
      if (!equal && !soft) return Outcome::Missing;
      if (!acceptable(c)) continue;
      standOn(c.recno(), c.key());
      return equal ? Outcome::Found : Outcome::After;
    }
    return soft ? Outcome::End : Outcome::Missing;
  });

  found_ = outcome == Outcome::Found;
  if (outcome == Outcome::End) standAtEnd(recCount());
  if (found_ || soft) bof_ = false;
  return found_;
}

Value Table::field(std::size_t i) const {
  const DbfField& f = header().fields[i];
  if (eof_) return blankFieldValue(f);
  return fieldValue(header(), f, record_.data(), memo_.get());
}

void Table::walk(int tag, const std::function<bool(std::uint32_t, const unsigned char*)>& fn) {
  if (tag < 0 || tag >= tagCount()) fail(EG_NOORDER, path() + ": order " + std::to_string(tag));
  const CdxTag& t = *tags_[static_cast<std::size_t>(tag)];
  CdxCursor c(t);
  const bool descending = t.descending();
  std::string lastKey;
  std::uint32_t lastRecno = 0;
  bool started = false;
  bool done = false;
  while (!done) {
    cdx_->withRetries([&] {
      c.resetBudget();
      if (!started) {
        if (descending) c.last();
        else c.first();
      } else {
        resumePast(c, lastKey, lastRecno, !descending);
      }
      for (int i = 0; i < kWalkBatch && c.valid(); ++i) {
        if (!fn(c.recno(), c.key())) {
          done = true;
          return;
        }
        lastKey.assign(reinterpret_cast<const char*>(c.key()), t.format().length);
        lastRecno = c.recno();
        started = true;
        stepStored(c, !descending);
      }
      if (!c.valid()) done = true;
    });
  }
}

}  // namespace kit::table
