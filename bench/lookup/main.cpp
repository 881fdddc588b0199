// bench_lookup: how long the kiosk takes to find a code, on one shop.
//
//   bench_lookup --size N [--data DIR] [--codes K] [benchmark options]
//
// DIR holds Articulo, ArtSinnm and Params (default: bench-data/N in the
// build folder, as scripts/bench.sh makes them with shopgen). One process
// per shop size, so that the peak memory it reports belongs to that size.
//
// Two levels, each for codes found, codes missing and codes found through a
// synonym:
// - dataset: the seeks CodigoSeek makes and the field reads of
//   DatosProducto, straight on the datasets;
// - lookup: quorel::ArticleLookup::CodigoBuscar, the display texts and the
//   photo path included.
// The codes are drawn from the tables at random (a fixed seed) before any
// timing, every one checked to be what it stands for, and looked up once
// so that the files are warm.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AppDataQ.h"
#include "DataSet.h"
#include "Table.h"
#include "Utilerias.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::uint32_t size = 0;
  std::string data;
  std::size_t codes = 4096;
};

struct Codes {
  std::vector<std::string> found;    // article codes as captured (13 digits)
  std::vector<std::string> synonym;  // synonym codes whose article exists
  std::vector<std::string> missing;  // neither an article nor a synonym
};

double peakMb() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A code that cannot be stored: the last digit changed, which spoils the
// EAN check digit (checked against both tables all the same).
std::string spoiled(std::string code) {
  char& c = code.back();
  c = (c >= '0' && c <= '9') ? static_cast<char>('0' + (c - '0' + 1) % 10) : 'Z';
  return code;
}

std::shared_ptr<kit::TDbfDataSet> openTable(const std::shared_ptr<kit::TCdxDataSource>& source,
                                            const char* name) {
  auto t = std::make_shared<kit::TDbfDataSet>();
  t->oDataSource = source;
  t->lShared = true;
  t->cName = name;
  t->lDisplayErrors = false;
  t->lOpen = true;
  t->Create();
  return t;
}

// The tables as the kiosk opens them, for the dataset-level benchmarks.
struct Shop {
  std::shared_ptr<kit::TCdxDataSource> source;
  std::shared_ptr<kit::TDbfDataSet> articulos, sinonimos, params;

  explicit Shop(const std::string& folder) {
    source = std::make_shared<kit::TCdxDataSource>();
    source->cConnect = folder;
    source->Create();
    articulos = openTable(source, "Articulo");
    sinonimos = openTable(source, "ArtSinnm");
    params = openTable(source, "Params");
    articulos->OrdSetFocus("Codigo");
    sinonimos->OrdSetFocus("Sinonimo");
  }
};

// ARTI_SEEK on the datasets: the article by its code, else by a synonym.
bool codigoSeek(Shop& s, const std::string& code) {
  const kit::Value key(quorel::SearchKey(code));
  if (s.articulos->Seek(key)) return true;
  if (!s.sinonimos->Seek(key)) return false;
  return s.articulos->Seek(s.sinonimos->Get("CODIGO"));
}

// The fields DatosProducto reads, by name; the sum keeps them from being
// thrown away.
double readFields(Shop& s) {
  const kit::TDbfDataSet& a = *s.articulos;
  double sum = static_cast<double>(a.Get("DESCRIP", 1).asText().size() + a.Get("UNIMEDIDA", 1).asText().size());
  sum += a.Get("EXISTENCIA", 1).asNumber();
  for (const char* f : {"PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4", "PRECIO5", "PRECIOMIN", "IMPUESTO"})
    sum += a.Get(f, 1).asNumber();
  sum += static_cast<double>(a.Get("FOTO", 1).asText().size());
  sum += s.params->Get("PRECIOVTA", 1).asNumber();
  return sum;
}

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "bench_lookup: %s\n", why.c_str());
  std::exit(1);
}

// Draws the codes from the tables and checks each one.
Codes drawCodes(Shop& shop, std::size_t wanted) {
  Codes c;
  std::mt19937 rng(20240101u);
  kit::TDbfDataSet& art = *shop.articulos;
  kit::TDbfDataSet& sin = *shop.sinonimos;
  const std::uint32_t articles = art.RecCount();
  const std::uint32_t synonyms = sin.RecCount();
  if (articles == 0 || synonyms == 0) die("the shop has no articles or no synonyms");

  // Random records; positioning by record number leaves the order alone.
  std::uniform_int_distribution<std::uint32_t> anyArticle(1, articles), anySynonym(1, synonyms);
  for (int tries = 0; c.found.size() < wanted && tries < 100 * static_cast<int>(wanted); ++tries) {
    art.GoTo(anyArticle(rng));
    if (art.Deleted()) continue;
    c.found.push_back(trimRight(art.Get("CODIGO").asText()));
  }
  for (int tries = 0; c.synonym.size() < wanted && tries < 100 * static_cast<int>(wanted); ++tries) {
    sin.GoTo(anySynonym(rng));
    if (sin.Deleted()) continue;
    const std::string code = trimRight(sin.Get("SINONIMO").asText());
    // Only synonyms standing for an article that is there.
    if (art.Seek(kit::Value(quorel::SearchKey(code)))) continue;
    if (!art.Seek(sin.Get("CODIGO"))) continue;
    c.synonym.push_back(code);
  }
  // Half spoiled article codes, half spoiled synonyms: both trees are searched
  // at random places.
  for (std::size_t i = 0; c.missing.size() < wanted && i < 4 * wanted; ++i) {
    const auto& from = i % 2 == 0 ? c.found : c.synonym;
    if (from.empty()) continue;
    const std::string code = spoiled(from[(i / 2) % from.size()]);
    if (!codigoSeek(shop, code)) c.missing.push_back(code);
  }
  if (c.found.size() < wanted || c.synonym.size() < wanted || c.missing.size() < wanted)
    die("could not draw enough codes of every kind from the shop");

  // Every code is what it stands for (and the files are warm afterwards).
  for (const auto& code : c.found)
    if (!shop.articulos->Seek(kit::Value(quorel::SearchKey(code)))) die("code not found: " + code);
  for (const auto& code : c.synonym)
    if (shop.articulos->Seek(kit::Value(quorel::SearchKey(code))) || !codigoSeek(shop, code))
      die("synonym not found as one: " + code);
  for (const auto& code : c.missing)
    if (codigoSeek(shop, code)) die("missing code found: " + code);
  return c;
}

// A file written moments ago keeps the engine from trusting its cached
// index pages (a write within the file system's clock step could hide);
// a freshly made shop is given that moment, to measure the steady state.
void waitUntilQuiet(const std::string& folder) {
  for (const char* f : {"Articulo.cdx", "ArtSinnm.cdx"}) {
    struct stat st {};
    if (::stat((folder + f).c_str(), &st) != 0) continue;
    const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    const auto quietAt = written + std::chrono::seconds(5);
    const auto now = std::chrono::system_clock::now();
    if (now < quietAt) std::this_thread::sleep_for(quietAt - now);
  }
}

void setCounters(benchmark::State& state, std::uint64_t pagesBefore, std::uint64_t pagesAfter) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["index_pages_read"] = benchmark::Counter(
      static_cast<double>(pagesAfter - pagesBefore) / static_cast<double>(state.iterations()));
  state.counters["peak_MB"] = peakMb();
}

std::uint64_t pagesRead(const std::shared_ptr<kit::TDbfDataSet>& a, const std::shared_ptr<kit::TDbfDataSet>& b) {
  return (a && a->engine() ? a->engine()->indexPageReads() : 0) +
         (b && b->engine() ? b->engine()->indexPageReads() : 0);
}

Options parseArgs(int& argc, char** argv) {
  Options o;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--size" && next) {
      o.size = static_cast<std::uint32_t>(std::strtoul(next, nullptr, 10));
      ++i;
    } else if (a == "--data" && next) {
      o.data = next;
      ++i;
    } else if (a == "--codes" && next) {
      o.codes = std::strtoul(next, nullptr, 10);
      ++i;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (o.size == 0 && o.data.empty()) die("usage: bench_lookup --size N [--data DIR] [--codes K] [benchmark options]");
  if (o.codes == 0) die("--codes wants a positive count");
  if (o.data.empty()) {
    // The executable lives in <build>/bench/lookup.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    o.data = (exe.parent_path().parent_path().parent_path() / "bench-data" / std::to_string(o.size)).string();
  }
  if (o.data.back() != '/') o.data += '/';
  for (std::size_t i = 0; i < rest.size(); ++i) argv[i] = rest[i];
  argc = static_cast<int>(rest.size());
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = parseArgs(argc, argv);
  if (!fs::exists(opt.data + "Articulo.dbf")) die("no shop in " + opt.data + " (make it with shopgen, or run scripts/bench.sh)");
  waitUntilQuiet(opt.data);

  // The settings the kiosk's start-up gives the lookup.
  qtools::QAppData appData;
  appData.AddData("RDD", kit::Value("DBFCDX"));
  appData.AddData("cDriver", kit::Value("DBFCDX"));
  appData.AddData("DIR_Datos", kit::Value(opt.data));
  appData.AddData("DIR_Imagenes", kit::Value(opt.data + "Imagenes/"));
  kit::installAppData(&appData);

  std::unique_ptr<Shop> shop;
  std::unique_ptr<quorel::ArticleLookup> lookup;
  Codes codes;
  try {
    shop = std::make_unique<Shop>(opt.data);
    codes = drawCodes(*shop, opt.codes);
    lookup = std::make_unique<quorel::ArticleLookup>();
    if (!lookup->Open(opt.data)) die("ArticleLookup cannot open the tables in " + opt.data);
  } catch (const kit::Error& e) {
    die("cannot open the shop: " + kit::TOSTRING(e.DESCRIPTION) + " " + kit::TOSTRING(e.OPERATION));
  }
  const std::uint32_t articles = shop->articulos->RecCount();
  const std::string suffix = "/articles:" + std::to_string(articles);

  struct Kind {
    const char* name;
    const std::vector<std::string>* list;
    bool found;
  };
  const Kind kinds[] = {{"found", &codes.found, true},
                        {"synonym", &codes.synonym, true},
                        {"missing", &codes.missing, false}};

  for (const Kind& k : kinds) {
    benchmark::RegisterBenchmark(("dataset/" + std::string(k.name) + suffix).c_str(),
                                 [&shop, k](benchmark::State& state) {
      const auto& list = *k.list;
      std::size_t i = 0;
      double sink = 0;
      const std::uint64_t before = pagesRead(shop->articulos, shop->sinonimos);
      for (auto _ : state) {
        const std::string& code = list[i];
        if (++i == list.size()) i = 0;
        const bool found = codigoSeek(*shop, code);
        if (found) sink += readFields(*shop);
        if (found != k.found) {
          state.SkipWithError(("unexpected outcome for " + code).c_str());
          break;
        }
      }
      benchmark::DoNotOptimize(sink);
      setCounters(state, before, pagesRead(shop->articulos, shop->sinonimos));
    });
  }
  for (const Kind& k : kinds) {
    benchmark::RegisterBenchmark(("lookup/" + std::string(k.name) + suffix).c_str(),
                                 [&lookup, k](benchmark::State& state) {
      const auto& list = *k.list;
      std::size_t i = 0;
      std::size_t sink = 0;
      const auto want = k.found ? quorel::LookupOutcome::Found : quorel::LookupOutcome::NotFound;
      const std::uint64_t before = pagesRead(lookup->oDBFArticulos, lookup->oDBFSinonimos);
      for (auto _ : state) {
        const std::string& code = list[i];
        if (++i == list.size()) i = 0;
        const quorel::LookupResult r = lookup->CodigoBuscar(code);
        sink += r.display.cPrecio.size() + r.display.cFoto.size();
        if (r.outcome != want) {
          state.SkipWithError(("unexpected outcome for " + code).c_str());
          break;
        }
      }
      benchmark::DoNotOptimize(sink);
      setCounters(state, before, pagesRead(lookup->oDBFArticulos, lookup->oDBFSinonimos));
    });
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak memory: %.1f MB (%u articles)\n", peakMb(), articles);
  lookup.reset();
  shop.reset();
  kit::installAppData(nullptr);
  return 0;
}
