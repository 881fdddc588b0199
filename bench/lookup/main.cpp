// bench_lookup: how long the kiosk takes to find a code, on one shop.
//
//   bench_lookup --size N [--level dataset|lookup|all] [--data DIR]
//                [--codes K] [--iterations I] [benchmark options]
//
// DIR holds Articulo, ArtSinnm and Params (default: bench-data/N in the build
// folder, as scripts/bench.sh makes them with shopgen). Run one process per
// shop size and level, so that the peak memory it reports (getrusage
// ru_maxrss, the high-water mark of the whole process) belongs to them.
//
// Levels, each for codes found, codes missing and codes found through a
// synonym:
// - dataset: the seeks CodigoSeek makes and the field reads of DatosProducto
//   (DESCRIP, UNIMEDIDA, EXISTENCIA, PRECIO1..5, PRECIOMIN, IMPUESTO, FOTO,
//   and Params PRECIOVTA), straight on the datasets;
// - lookup: quorel::ArticleLookup::CodigoBuscar and the labels' texts
//   (ShownNumbers), photo path included (the kiosk's process: one set of
//   tables);
// - machine: what one call to the system costs here (getppid, fstat, a 512-byte
//   pread, taking and leaving the index's read lock), to judge the others by.
// The codes are drawn at random (a fixed seed) from the tables the level
// uses, before any timing; every one is checked to be what it stands for
// and looked up once, so the files are warm.
//
// Counters per lookup: reads (pread calls, from /proc/self/io), index_scopes
// (each takes the index lock, looks at the file's stamp and lets the lock go:
// three calls), index_pages_read (pages not found in the engine's cache),
// user_instructions (when the system lets a process count its own), and
// peak_MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "platform/table/TableFile.h"
#include "Quorel/Source/ArticleDisplay.h"
#include "Quorel/Source/DbfArticleSource.h"
#include "Quorel/Source/Utilerias.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::uint32_t size = 0;
  std::string level = "all";
  std::string data;
  std::size_t codes = 16384;
  std::int64_t iterations = 0;  // fixed, for profiling runs; 0: as the library decides
};

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "bench_lookup: %s\n", why.c_str());
  std::exit(1);
}

double peakMb() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Read calls the process has made so far (0 when the system does not tell).
std::uint64_t readCalls() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value)
    if (name == "syscr:") return value;
  return 0;
}

// Instructions run in user mode by this process, when perf events allow it.
class UserInstructions {
 public:
  UserInstructions() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~UserInstructions() {
    if (fd_ >= 0) ::close(fd_);
  }
  UserInstructions(const UserInstructions&) = delete;
  UserInstructions& operator=(const UserInstructions&) = delete;
  bool available() const { return fd_ >= 0; }
  std::uint64_t now() const {
    std::uint64_t v = 0;
    if (fd_ < 0 || ::read(fd_, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) return 0;
    return v;
  }

 private:
  int fd_ = -1;
};

// Codes of one kind, as captured (up to 15 characters), side by side.
class CodeList {
 public:
  void add(std::string_view code) {
    std::array<char, 16> c{};
    const std::size_t n = std::min<std::size_t>(code.size(), 15);
    std::memcpy(c.data(), code.data(), n);
    c[15] = static_cast<char>(n);
    codes_.push_back(c);
  }
  std::size_t size() const { return codes_.size(); }
  std::string_view operator[](std::size_t i) const {
    return {codes_[i].data(), static_cast<std::size_t>(codes_[i][15])};
  }

 private:
  std::vector<std::array<char, 16>> codes_;
};

struct Codes {
  CodeList found;    // article codes
  CodeList synonym;  // synonym codes whose article is there
  CodeList missing;  // neither an article nor a synonym
};

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A code that cannot be stored: its last digit changed, which spoils the EAN
// check digit (checked against both tables all the same).
std::string spoiled(std::string_view from) {
  std::string code(from);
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

// The three tables as the kiosk uses them.
struct Shop {
  std::shared_ptr<kit::TDbfDataSet> articulos, sinonimos, params;
};

Shop openShop(const std::string& folder, std::shared_ptr<kit::TCdxDataSource>& source) {
  source = std::make_shared<kit::TCdxDataSource>();
  source->cConnect = folder;
  source->Create();
  return {openTable(source, "Articulo"), openTable(source, "ArtSinnm"), openTable(source, "Params")};
}

// ARTI_SEEK on the datasets: the article by its code, else by a synonym.
bool codigoSeek(const Shop& s, std::string_view code) {
  const kit::Value key(quorel::SearchKey(code));
  s.articulos->OrdSetFocus("Codigo");
  if (s.articulos->Seek(key)) return true;
  s.sinonimos->OrdSetFocus("Sinonimo");
  if (!s.sinonimos->Seek(key)) return false;
  return s.articulos->Seek(s.sinonimos->Get("CODIGO"));
}

// The fields DatosProducto reads, by name; the sum keeps them from being
// thrown away.
double readFields(const Shop& s) {
  const kit::TDbfDataSet& a = *s.articulos;
  double sum = static_cast<double>(a.Get("DESCRIP", 1).asText().size() + a.Get("UNIMEDIDA", 1).asText().size());
  sum += a.Get("EXISTENCIA", 1).asNumber();
  for (const char* f : {"PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4", "PRECIO5", "PRECIOMIN", "IMPUESTO"})
    sum += a.Get(f, 1).asNumber();
  sum += static_cast<double>(a.Get("FOTO", 1).asText().size());
  s.params->Skip(0);  // the kiosk reads the price level afresh
  sum += s.params->Get("PRECIOVTA", 1).asNumber();
  return sum;
}

// Draws the codes from the tables and checks each one.
Codes drawCodes(const Shop& shop, std::size_t wanted) {
  Codes c;
  std::mt19937 rng(20240101u);
  kit::TDbfDataSet& art = *shop.articulos;
  kit::TDbfDataSet& sin = *shop.sinonimos;
  const std::uint32_t articles = art.RecCount();
  const std::uint32_t synonyms = sin.RecCount();
  if (articles == 0 || synonyms == 0) die("the shop has no articles or no synonyms");
  const std::size_t tries = 100 * wanted;

  // Random records (going to a record number leaves the order alone).
  std::uniform_int_distribution<std::uint32_t> anyArticle(1, articles), anySynonym(1, synonyms);
  for (std::size_t t = 0; c.found.size() < wanted && t < tries; ++t) {
    art.GoTo(anyArticle(rng));
    if (!art.Deleted()) c.found.add(trimRight(art.Get("CODIGO").asText()));
  }
  for (std::size_t t = 0; c.synonym.size() < wanted && t < tries; ++t) {
    sin.GoTo(anySynonym(rng));
    if (sin.Deleted()) continue;
    const std::string code(trimRight(sin.Get("SINONIMO").asText()));
    const kit::Value article = sin.Get("CODIGO");
    // Only synonyms that are no article code and stand for an article there.
    art.OrdSetFocus("Codigo");
    if (!art.Seek(kit::Value(quorel::SearchKey(code))) && art.Seek(article)) c.synonym.add(code);
  }
  // Half spoiled article codes, half spoiled synonyms: both trees are
  // searched at random places.
  for (std::size_t i = 0; c.missing.size() < wanted && i < 4 * wanted; ++i) {
    const CodeList& from = i % 2 == 0 ? c.found : c.synonym;
    if (from.size() == 0) continue;
    const std::string code = spoiled(from[(i / 2) % from.size()]);
    if (!codigoSeek(shop, code)) c.missing.add(code);
  }
  if (c.found.size() < wanted || c.synonym.size() < wanted || c.missing.size() < wanted)
    die("could not draw enough codes of every kind from the shop");

  for (std::size_t i = 0; i < wanted; ++i) {
    art.OrdSetFocus("Codigo");
    if (!art.Seek(kit::Value(quorel::SearchKey(c.found[i])))) die("code not found: " + std::string(c.found[i]));
    if (!codigoSeek(shop, c.synonym[i])) die("synonym not found: " + std::string(c.synonym[i]));
    if (codigoSeek(shop, c.missing[i])) die("missing code found: " + std::string(c.missing[i]));
  }
  return c;
}

// An index written moments ago keeps the engine from trusting its cached
// pages (a write within the file system's clock step could hide behind an
// equal stamp); a freshly made shop is given that moment, so that the
// steady state is measured.
void waitUntilQuiet(const std::string& folder) {
  for (const char* f : {"Articulo.cdx", "ArtSinnm.cdx"}) {
    struct stat st {};
    if (::stat((folder + f).c_str(), &st) != 0) continue;
    const auto quietAt = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) + std::chrono::seconds(5);
    const auto now = std::chrono::system_clock::now();
    if (now < quietAt) std::this_thread::sleep_for(quietAt - now);
  }
}

// What the engine has done so far, for the counters.
struct Tally {
  std::uint64_t reads = 0, scopes = 0, pages = 0, instructions = 0;
};

Tally tally(const Shop& s, const UserInstructions& ui) {
  Tally t;
  t.reads = readCalls();
  for (const auto* ds : {&s.articulos, &s.sinonimos}) {
    if (!*ds || !(*ds)->engine()) continue;
    t.scopes += (*ds)->engine()->indexLockedScopes();
    t.pages += (*ds)->engine()->indexPageReads();
  }
  t.instructions = ui.now();
  return t;
}

void setCounters(benchmark::State& state, const Tally& before, const Tally& after, const UserInstructions& ui) {
  const auto per = [&](std::uint64_t a, std::uint64_t b) {
    return benchmark::Counter(static_cast<double>(b - a) / static_cast<double>(state.iterations()));
  };
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["reads"] = per(before.reads, after.reads);
  state.counters["index_scopes"] = per(before.scopes, after.scopes);
  state.counters["index_pages_read"] = per(before.pages, after.pages);
  if (ui.available()) state.counters["user_instructions"] = per(before.instructions, after.instructions);
  state.counters["peak_MB"] = peakMb();
}

struct Kind {
  const char* name;
  const CodeList* list;
  bool found;
};

// Registers <prefix>found, <prefix>synonym and <prefix>missing. lookOnce(code,
// wanted, sink) looks one code up, adds what it read to the sink (so that
// the reads are not thrown away) and says whether the outcome is the wanted
// one (found, or not).
template <class LookOnce>
void registerKinds(const std::string& prefix, const Shop& shop, const Codes& codes, const UserInstructions& ui,
                   const std::string& suffix, std::int64_t iterations, LookOnce lookOnce) {
  const Kind kinds[] = {{"found", &codes.found, true}, {"synonym", &codes.synonym, true},
                        {"missing", &codes.missing, false}};
  for (const Kind& k : kinds) {
    auto* b = benchmark::RegisterBenchmark((prefix + k.name + suffix).c_str(),
                                           [&shop, &ui, k, lookOnce](benchmark::State& state) {
      const CodeList& list = *k.list;
      std::size_t i = 0;
      double sink = 0;
      const Tally before = tally(shop, ui);
      for (auto _ : state) {
        const std::string_view code = list[i];
        if (++i == list.size()) i = 0;
        if (!lookOnce(code, k.found, sink)) {
          state.SkipWithError(("unexpected outcome for " + std::string(code)).c_str());
          break;
        }
      }
      const Tally after = tally(shop, ui);
      benchmark::DoNotOptimize(sink);
      setCounters(state, before, after, ui);
    });
    if (iterations > 0) b->Iterations(iterations);
  }
}

void registerDataset(const Shop& shop, const Codes& codes, const UserInstructions& ui, const std::string& suffix,
                     std::int64_t iterations) {
  registerKinds("dataset/", shop, codes, ui, suffix, iterations,
                [&shop](std::string_view code, bool wanted, double& sink) {
                  const bool found = codigoSeek(shop, code);
                  if (found) sink += readFields(shop);
                  return found == wanted;
                });
}

void registerLookup(quorel::ArticleLookup& lookup, const Shop& shop, const Codes& codes, const UserInstructions& ui,
                    const std::string& suffix, std::int64_t iterations) {
  registerKinds("lookup/", shop, codes, ui, suffix, iterations,
                [&lookup](std::string_view code, bool wanted, double& sink) {
                  const quorel::LookupResult r = lookup.CodigoBuscar(code);
                  // The labels' texts, as the window makes them.
                  const quorel::NumberTexts shown = quorel::ShownNumbers(r.display);
                  sink += static_cast<double>(shown.cPrecio.size() + r.display.cFoto.size());
                  return r.outcome == (wanted ? quorel::LookupOutcome::Found : quorel::LookupOutcome::NotFound);
                });
}

// What single calls to the system cost on this machine.
void registerMachine(const std::string& folder) {
  const std::string cdx = folder + "Articulo.cdx";
  benchmark::RegisterBenchmark("machine/getppid", [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(::getppid());
  });
  benchmark::RegisterBenchmark("machine/fstat", [cdx](benchmark::State& state) {
    const int fd = ::open(cdx.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    for (auto _ : state) benchmark::DoNotOptimize(::fstat(fd, &st));
    ::close(fd);
  });
  benchmark::RegisterBenchmark("machine/pread_512", [cdx](benchmark::State& state) {
    const int fd = ::open(cdx.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char page[512];
    off_t at = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(::pread(fd, page, sizeof page, at));
      at = (at + 512 * 97) % (512 * 4096);
    }
    ::close(fd);
  });
  benchmark::RegisterBenchmark("machine/index_lock_unlock", [cdx](benchmark::State& state) {
    const int fd = ::open(cdx.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(kit::table::kIndexLockByte);
    fl.l_len = 1;
    for (auto _ : state) {
      fl.l_type = F_RDLCK;
      benchmark::DoNotOptimize(::fcntl(fd, F_OFD_SETLK, &fl));
      fl.l_type = F_UNLCK;
      benchmark::DoNotOptimize(::fcntl(fd, F_OFD_SETLK, &fl));
    }
    ::close(fd);
  });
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
    } else if (a == "--level" && next) {
      o.level = next;
      ++i;
    } else if (a == "--data" && next) {
      o.data = next;
      ++i;
    } else if (a == "--codes" && next) {
      o.codes = std::strtoul(next, nullptr, 10);
      ++i;
    } else if (a == "--iterations" && next) {
      o.iterations = std::strtoll(next, nullptr, 10);
      ++i;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (o.size == 0 && o.data.empty())
    die("usage: bench_lookup --size N [--level dataset|lookup|machine|all] [--data DIR] [--codes K] "
        "[benchmark options]");
  if (o.level != "dataset" && o.level != "lookup" && o.level != "machine" && o.level != "all")
    die("--level wants dataset, lookup, machine or all");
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
  if (!fs::exists(opt.data + "Articulo.dbf"))
    die("no shop in " + opt.data + " (make it with shopgen, or run scripts/bench.sh)");
  const bool dataset = opt.level == "dataset" || opt.level == "all";
  const bool lookupLevel = opt.level == "lookup" || opt.level == "all";
  waitUntilQuiet(opt.data);


  const UserInstructions ui;
  std::shared_ptr<kit::TCdxDataSource> source;
  Shop shop, kiosk;
  std::unique_ptr<quorel::ArticleLookup> lookup;
  Codes datasetCodes, lookupCodes;
  std::uint32_t articles = 0;
  try {
    // Each level draws its codes through its own tables, so that a process
    // holds one set of tables only.
    if (dataset) {
      shop = openShop(opt.data, source);
      datasetCodes = drawCodes(shop, opt.codes);
      articles = shop.articulos->RecCount();
    }
    if (lookupLevel) {
      lookup = std::make_unique<quorel::ArticleLookup>(
          quorel::LookupSettings{opt.data, opt.data + "Imagenes/", "DBFCDX"});
      if (!lookup->Open()) die("ArticleLookup cannot open the tables in " + opt.data);
      kiosk = {lookup->Tables()->oDBFArticulos, lookup->Tables()->oDBFSinonimos, lookup->Tables()->oDBFParams};
      lookupCodes = drawCodes(kiosk, opt.codes);
      articles = kiosk.articulos->RecCount();
    }
  } catch (const kit::Error& e) {
    die("cannot read the shop: " + kit::TOSTRING(e.DESCRIPTION) + " " + kit::TOSTRING(e.OPERATION));
  }

  const std::string suffix = "/articles:" + std::to_string(articles);
  if (dataset) registerDataset(shop, datasetCodes, ui, suffix, opt.iterations);
  if (lookupLevel) registerLookup(*lookup, kiosk, lookupCodes, ui, suffix, opt.iterations);
  if (opt.level == "machine" || opt.level == "all") registerMachine(opt.data);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak memory: %.1f MB (level %s, %u articles)\n", peakMb(), opt.level.c_str(), articles);
  kiosk = {};
  lookup.reset();
  shop = {};
  return 0;
}
