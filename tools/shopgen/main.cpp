// shopgen: shop tables in the inventory system's layout.
//   shopgen DIR --articles N [--seed S] [--date YYYYMMDD]
//   shopgen DIR --demo [--precio-vta K] [--date YYYYMMDD]
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/NumberText.h"
#include "tools/shopgen/ShopTables.h"

namespace {

int usage(const char* why) {
  std::fprintf(stderr,
               "shopgen: %s\n"
               "usage: shopgen DIR --articles N [--seed S] [--date YYYYMMDD]\n"
               "       shopgen DIR --demo [--precio-vta K] [--date YYYYMMDD]\n",
               why);
  return 2;
}

bool number(const char* text, unsigned long long max, unsigned long long& out) {
  const auto n = text ? kit::parseInteger<unsigned long long>(text) : std::nullopt;
  if (!n || *n > max) return false;
  out = *n;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  bool demo = false;
  long long articles = -1;
  unsigned long long seed = 1, precioVta = 1, value = 0;
  kit::Date date;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--demo") {
      demo = true;
    } else if (a == "--articles") {
      if (!number(next, 100000000ull, value)) return usage("--articles wants a count up to 100000000");
      articles = static_cast<long long>(value);
      ++i;
    } else if (a == "--seed") {
      if (!number(next, ~0ull, seed)) return usage("--seed wants a number");
      ++i;
    } else if (a == "--precio-vta") {
      if (!number(next, 6, precioVta) || precioVta < 1) return usage("--precio-vta wants 1 to 6");
      ++i;
    } else if (a == "--date") {
      date = kit::Date::fromDtos(next ? next : "");
      if (date.empty()) return usage("--date wants YYYYMMDD");
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return usage(("unknown option " + a).c_str());
    } else if (dir.empty()) {
      dir = a;
    } else {
      return usage("one folder only");
    }
  }
  if (dir.empty()) return usage("no folder given");
  if (demo == (articles >= 0)) return usage("give either --demo or --articles N");

  const auto start = std::chrono::steady_clock::now();
  try {
    if (demo) {
      shopgen::DemoOptions o;
      o.precioVta = static_cast<int>(precioVta);
      o.date = date;
      shopgen::writeDemoShop(dir, o);
    } else {
      shopgen::writeBulkShop(dir, static_cast<std::uint32_t>(articles), seed, date);
    }
  } catch (const kit::Error& e) {
    std::fprintf(stderr, "shopgen: %s (%s)\n", kit::TOSTRING(e.DESCRIPTION).c_str(), kit::TOSTRING(e.OPERATION).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shopgen: %s\n", e.what());
    return 1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("shopgen: %s written in %s s\n", demo ? "demo shop" : (std::to_string(articles) + " articles").c_str(),
              kit::fixedText(secs, 1).c_str());
  return 0;
}
