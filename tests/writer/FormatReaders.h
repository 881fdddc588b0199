// Small readers of DBF, FPT and CDX files, written for the tests apart from
// the writer so that they check its output instead of repeating it. The CDX
// reader walks every tree through its interior nodes and checks the B-tree
// rules on the way; a broken rule throws std::runtime_error.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace readers {

std::uint32_t le(const std::string& b, std::size_t at, int bytes);
std::uint32_t be32(const std::string& b, std::size_t at);

struct DbfField {
  std::string name;
  char type;
  int length;
  int decimals;
  int offset;
};

struct Dbf {
  std::string bytes;
  unsigned char version = 0;
  int year = 0, month = 0, day = 0;
  std::uint32_t count = 0;
  std::uint32_t headerLength = 0;
  std::uint32_t recordLength = 0;
  unsigned char flags = 0;
  unsigned char codePage = 0;
  std::vector<DbfField> fields;

  std::string record(std::uint32_t recno) const;  // deleted mark first
  bool deleted(std::uint32_t recno) const { return record(recno)[0] == '*'; }
  const DbfField& field(const std::string& name) const;
  std::string value(std::uint32_t recno, const std::string& name) const;  // raw bytes
};
Dbf readDbf(const std::string& path);

struct Fpt {
  std::string bytes;
  std::uint32_t nextFree = 0;
  std::uint32_t blockSize = 0;
  // The memo at a block: its type and text.
  std::pair<std::uint32_t, std::string> memo(std::uint32_t block) const;
};
Fpt readFpt(const std::string& path);

struct Entry {
  std::uint32_t recno;
  std::string key;  // full key length, padding restored
};

struct CdxTree {
  std::string name;          // as in the directory, blanks removed
  std::uint32_t header = 0;  // offset of the tag header
  std::uint32_t root = 0;
  int keyLength = 0;
  unsigned char options = 0;
  bool descending = false;
  std::uint32_t counter = 0;
  std::string expression;
  std::string forExpression;
  int depth = 0;  // 1: a root leaf
  std::vector<std::uint32_t> leaves;
  std::vector<Entry> entries;  // in stored order
};

struct Cdx {
  std::string bytes;
  CdxTree directory;
  std::vector<CdxTree> tags;  // in directory order
  const CdxTree& tag(const std::string& name) const;
};
// Reads and checks a compound index. Keys of 8 bytes are taken as numeric
// or date keys (padded with zeros), others as character keys (padded with
// blanks); charTags names 8-byte tags that hold characters.
Cdx readCdx(const std::string& path, const std::set<std::string>& charTags = {});

}  // namespace readers
