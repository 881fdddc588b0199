// dbftool keys TABLE TAG: every entry of the tag in index order, one JSON
// object a line, deleted records included.
#include <iostream>

#include "tools/dbftool/Commands.h"
#include "platform/table/DataSet.h"
#include "tools/dbftool/Json.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"

namespace dbftool {

int keys(const Args& args) {
  if (args.size() != 2) throw UsageError{};
  kit::TDbfDataSet ds;
  openTable(ds, args[0]);
  kit::table::Table& t = *ds.engine();
  const int tag = t.tagIndex(args[1]);
  if (tag < 0) kit::table::fail(kit::EG_NOORDER, t.path() + ": no tag " + args[1]);
  const auto& format = t.tag(tag).format();
  const char* codePage = t.codePage();
  std::string line;
  t.walk(tag, [&](std::uint32_t recno, const unsigned char* key) {
    line = "{\"recno\": " + std::to_string(recno) +
           ", \"key\": " + jsonKeyValue(kit::table::keyValue(format, key), codePage) + "}\n";
    std::cout << line;
    return static_cast<bool>(std::cout);
  });
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace dbftool
