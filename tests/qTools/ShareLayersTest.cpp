// The three ways our programs open a shared file on POSIX share it through
// one layer (platform/core/FileShare.h): the table engine's open (shared:
// reads, denies nothing; exclusive: denies reading and writing), the table
// writer's share lock (reads and writes, exclusive or not) and kit::os's
// open with a sharing mode. For each pair, an exclusive open through one
// keeps out a shared open through the other and the other way round, while
// shared opens go together. The other program is a real process (the
// session holder) that holds the file through its layer until told to exit.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Os.h"
#include "platform/table/TableFile.h"
#include "tests/support/Process.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestSupport.h"
#include "tools/dbfwriter/FileIo.h"

namespace {

using testing_support::Child;

enum class Layer { Engine, Writer, Os };

const char* nameOf(Layer layer) {
  switch (layer) {
    case Layer::Engine: return "engine";
    case Layer::Writer: return "writer";
    default: return "os";
  }
}

// What opening the file here through a layer came to: opened (and closed
// again), refused for its sharing with the failure each layer gives for that,
// or some other failure.
enum class Outcome { Opened, Refused, Failed };

std::ostream& operator<<(std::ostream& out, Outcome o) {
  return out << (o == Outcome::Opened ? "opened" : o == Outcome::Refused ? "refused" : "failed");
}

Outcome openHere(Layer layer, const std::string& path, bool exclusive, std::string& detail) {
  try {
    switch (layer) {
      case Layer::Engine: {
        const auto file = kit::table::openTableFile(
            path, exclusive ? kit::table::ShareMode::Exclusive : kit::table::ShareMode::Shared);
        return Outcome::Opened;
      }
      case Layer::Writer: {
        dbfw::File file = dbfw::File::open(path, false);
        file.shareLock(exclusive);
        return Outcome::Opened;
      }
      case Layer::Os: {
        auto& os = kit::os::services();
        int error = 0;
        const kit::os::FileHandle h = os.openFile(
            path, kit::os::FO_READWRITE | (exclusive ? kit::os::FO_EXCLUSIVE : kit::os::FO_DENYNONE), error);
        if (h > 0) {
          os.closeFile(h);
          return Outcome::Opened;
        }
        detail = "kit::os error " + std::to_string(error);
        return error == kit::os::kErrSharingViolation ? Outcome::Refused : Outcome::Failed;
      }
    }
  } catch (const kit::Error& e) {
    detail = e.what();
    const bool refused = layer == Layer::Engine ? e.GENCODE == kit::EG_OPEN && e.OSCODE == EWOULDBLOCK
                                                : e.GENCODE == kit::EG_SHARED;
    return refused ? Outcome::Refused : Outcome::Failed;
  }
  return Outcome::Failed;
}

struct Case {
  Layer holder;
  bool holderExclusive;
  Layer here;
  bool hereExclusive;
  bool hereOpens;  // while the holder holds the file
};

std::string modeName(bool exclusive) { return exclusive ? "exclusive" : "shared"; }

std::string caseName(const Case& c) {
  return std::string(nameOf(c.holder)) + "_" + modeName(c.holderExclusive) + "_then_" + nameOf(c.here) + "_" +
         modeName(c.hereExclusive);
}

// Every ordered pair of two different layers: exclusive then shared, shared
// then exclusive (both refused) and shared then shared (let in).
std::vector<Case> cases() {
  const Layer layers[] = {Layer::Engine, Layer::Writer, Layer::Os};
  std::vector<Case> out;
  for (const Layer holder : layers) {
    for (const Layer here : layers) {
      if (holder == here) continue;
      out.push_back({holder, true, here, false, false});
      out.push_back({holder, false, here, true, false});
      out.push_back({holder, false, here, false, true});
    }
  }
  return out;
}

class ShareLayers : public testing::TestWithParam<Case> {
 protected:
  ShareLayers() : dir("share-layers"), path(dir.file("Articulo.dbf")) {
    testing_support::writeFile(path, std::string(1024, 'x'));
  }

  testing_support::ScratchDir dir;
  std::string path;
};

TEST_P(ShareLayers, AnOpenThroughOneKeepsOutTheOtherAsWindowsSharingWould) {
  const Case& c = GetParam();
  Child holder({SESSION_HOLDER, path, "share", nameOf(c.holder), modeName(c.holderExclusive)});
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.readLine(), "held");

  std::string detail;
  const Outcome held = openHere(c.here, path, c.hereExclusive, detail);
  if (c.hereOpens) {
    EXPECT_EQ(held, Outcome::Opened) << detail;
  } else {
    EXPECT_EQ(held, Outcome::Refused) << "opened, or failed otherwise: " << detail;
  }

  holder.send("exit");
  EXPECT_EQ(holder.wait(), 0);
  detail.clear();
  EXPECT_EQ(openHere(c.here, path, c.hereExclusive, detail), Outcome::Opened)
      << "once the holder let go: " << detail;
}

INSTANTIATE_TEST_SUITE_P(Pairs, ShareLayers, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param) { return caseName(param.param); });

}  // namespace
