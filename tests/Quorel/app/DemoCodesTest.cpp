// Every code of the demo shop's list (codigos-demo.txt), scanned into the
// kiosk's window, shows what quorel-lookup computes for it, or the
// not-found message. The Windows kiosk is held to the same list under Wine
// (tests/windows/kiosk-wine-test.sh): one table for both window kits.
#include <fstream>
#include <sstream>

#include "platform/core/CodePage.h"
#include "tests/Quorel/app/AppTestSupport.h"
#include "tests/support/Process.h"

namespace {

struct DemoCode {
  std::string code;
  std::string what;
};

std::vector<DemoCode> demoCodes() {
  std::vector<DemoCode> out;
  std::ifstream in(apptest::demoDir() + "codigos-demo.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    DemoCode c;
    std::getline(fields, c.code, '\t');
    std::getline(fields, c.what, '\t');
    out.push_back(c);
  }
  return out;
}

// A field of quorel-lookup's one-line JSON ("" when absent).
std::string field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\": \"";
  const auto at = json.find(key);
  if (at == std::string::npos) return "";
  const auto start = at + key.size();
  return json.substr(start, json.find('"', start) - start);
}

std::string trimmed(std::string s) {
  const auto b = s.find_first_not_of(' ');
  const auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

class DemoCodes : public apptest::KioskTest {};

TEST_F(DemoCodes, EachShowsWhatTheLookupComputesOrTheNotFoundMessage) {
  start();
  const auto codes = demoCodes();
  ASSERT_GT(codes.size(), 40u) << "codigos-demo.txt beside the demo shop";
  int found = 0, missing = 0;
  for (const DemoCode& c : codes) {
    if (c.what == "etiqueta") continue;  // scale labels need the scale's settings
    SCOPED_TRACE(c.code + " (" + c.what + ")");
    const auto run = testing_support::runQuorelLookup({apptest::demoDatos(), c.code});
    ASSERT_EQ(run.status, 0);
    apptest::MessageWatch watch;
    scan(c.code);
    if (run.out.find("\"found\": true") != std::string::npos) {
      ++found;
      EXPECT_TRUE(watch.shown.empty());
      EXPECT_EQ(kit::toUtf8(kiosk->oDescripcion->cText()), field(run.out, "descrip"));
      EXPECT_EQ(trimmed(kiosk->oPrecio->cText()), trimmed(field(run.out, "precio")));
      EXPECT_EQ(trimmed(kiosk->oUniMed->cText()), trimmed(kit::fromUtf8(field(run.out, "unimedida"))));
    } else {
      ++missing;
      EXPECT_EQ(watch.texts(), std::vector<std::string>{apptest::kNoExiste});
    }
  }
  EXPECT_GT(found, 40);
  EXPECT_GE(missing, 3);
}

}  // namespace
