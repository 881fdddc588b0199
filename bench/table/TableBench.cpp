// The kiosk's two lookups on shops of 10 thousand to 1 million articles:
// a code that is found (seek on Articulo's Codigo, then the eleven fields
// the display reads) and a code that is not (a miss on Codigo and another on
// ArtSinnm's Sinonimo). Peak memory is reported as a counter.
//
//   bench_table [--benchmark_filter=...]
//
// The shops are generated once under $TMPDIR/quorel-bench-N (a child
// process makes them, so their making does not count in the peak memory).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "DataSet.h"
#include "FileBytes.h"
#include "TableBuilder.h"

namespace {

// Each shop size gets its own folder, which outlives the process, so later runs reuse the shop
// once its "ready" marker is there.
std::string folderFor(int n) {
  return (std::filesystem::temp_directory_path() / ("quorel-bench-" + std::to_string(n))).string();
}

// Multiplying by 2654435761 and taking the remainder modulo 10^11 scatters consecutive numbers;
// for example, i = 1 gives 2654435761, padded to 11 digits, so the code is "7502654435761".
std::string codeOf(std::uint64_t i) {
  // 13-digit codes spread over the key space, all distinct.
  char buf[32];
  std::snprintf(buf, sizeof buf, "75%011llu", static_cast<unsigned long long>((i * 2654435761ull) % 100000000000ull));
  return buf;
}

// Builds Articulo and its Codigo index with one entry per record, then ArtSinnm with its Sinonimo
// index, and writes the "ready" marker last, so a shop left half made is built again.
void makeShop(int n, const std::string& dir) {
  std::filesystem::create_directories(dir);
  tablebuild::Dbf art(0x03, 0x03);
  art.field("CODIGO", 'C', 15).field("DESCRIP", 'C', 40).field("UNIMEDIDA", 'C', 6).field("EXISTENCIA", 'N', 14, 3);
  for (const char* p : {"PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4", "PRECIO5", "PRECIOMIN"}) art.field(p, 'N', 12, 2);
  art.field("IMPUESTO", 'N', 6, 2).field("FOTO", 'C', 40);
  tablebuild::Tag codigo{"CODIGO", "CODIGO", "", 15, true, false, 0x60, {}, 1000, 1000};
  for (int r = 1; r <= n; ++r) {
    const std::string code = codeOf(static_cast<std::uint64_t>(r));
    char num[32];
    // EXISTENCIA runs from 0.5 to 999.5 and is written to the field's width of 14 with 3 decimals.
    std::snprintf(num, sizeof num, "%14.3f", r % 1000 + 0.5);
    std::vector<std::string> values = {code, "ARTICULO " + std::to_string(r), "PZA", num};
    for (int p = 0; p < 6; ++p) {
      std::snprintf(num, sizeof num, "%12.2f", 10.0 + p + r % 97);
      values.push_back(num);
    }
    values.push_back(" 16.00");
    // Records whose number divides by 3 get an empty FOTO.
    values.push_back(r % 3 ? "foto" + std::to_string(r) + ".jpg" : "");
    // Records whose number divides by 50 are stored as deleted but stay in the index; FoundLookup
    // skips their codes.
    art.record(values, r % 50 == 0);
    codigo.entries.push_back({code, static_cast<std::uint32_t>(r)});
  }
  testing_support::writeFile(dir + "/Articulo.dbf", art.bytes());
  testing_support::writeFile(dir + "/Articulo.cdx", tablebuild::Cdx().tag(codigo).bytes());

  tablebuild::Dbf sin(0x03, 0x03);
  sin.field("SINONIMO", 'C', 15).field("CODIGO", 'C', 15);
  tablebuild::Tag sinonimo{"SINONIMO", "SINONIMO", "", 15, true, false, 0x60, {}, 1000, 1000};
  // Synonyms are a tenth of the articles, at least one. Synonym r points at article r's code, and
  // the 7777777 offset plus the "S" prefix keep it apart from article codes.
  const int synonyms = std::max(1, n / 10);
  for (int r = 1; r <= synonyms; ++r) {
    const std::string s = "S" + codeOf(static_cast<std::uint64_t>(r) + 7777777ull);
    sin.record({s, codeOf(static_cast<std::uint64_t>(r))});
    sinonimo.entries.push_back({s, static_cast<std::uint32_t>(r)});
  }
  testing_support::writeFile(dir + "/ArtSinnm.dbf", sin.bytes());
  testing_support::writeFile(dir + "/ArtSinnm.cdx", tablebuild::Cdx().tag(sinonimo).bytes());
  // Written long ago, as a shop's tables between changes are.
  for (const char* f : {"/Articulo.dbf", "/Articulo.cdx", "/ArtSinnm.dbf", "/ArtSinnm.cdx"}) {
    // Both the access and the modification time are set an hour back.
    struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, (dir + f).c_str(), old, 0);
  }
  testing_support::writeFile(dir + "/ready", "");
}

// The shop is made in a forked child, and the parent waits for it. The map then returns the folder
// directly on later calls in the same process.
const std::string& shop(int n) {
  static std::map<int, std::string> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  const std::string dir = folderFor(n);
  if (!std::filesystem::exists(dir + "/ready")) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      makeShop(n, dir);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  return made.emplace(n, dir).first->second;
}

struct Kiosk {
  // The data source must be created before the datasets that share it. Setting each index's focus
  // here means every Seek in the loops uses Codigo or Sinonimo without switching.
  explicit Kiosk(const std::string& dir) {
    source->cConnect = dir;
    source->Create();
    for (auto* ds : {&articulos, &sinonimos}) {
      *ds = std::make_shared<kit::TDbfDataSet>();
      (*ds)->oDataSource = source;
      (*ds)->lDisplayErrors = false;
      (*ds)->lOpen = true;
    }
    articulos->cName = "Articulo";
    sinonimos->cName = "ArtSinnm";
    articulos->Create();
    sinonimos->Create();
    articulos->OrdSetFocus("Codigo");
    sinonimos->OrdSetFocus("Sinonimo");
  }
  std::shared_ptr<kit::TCdxDataSource> source = std::make_shared<kit::TCdxDataSource>();
  std::shared_ptr<kit::TDbfDataSet> articulos, sinonimos;
};

double peakMegabytes() {
  struct rusage ru;
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void FoundLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Kiosk k(shop(n));
  std::vector<kit::Value> codes;
  std::mt19937 rng(7);
  // 4096 live codes, padded with spaces to the field's 15 characters, as the index keys are
  // stored.
  while (codes.size() < 4096) {
    const auto r = std::uniform_int_distribution<int>(1, n)(rng);
    if (r % 50 == 0) continue;  // deleted
    std::string c = codeOf(static_cast<std::uint64_t>(r));
    c.resize(15, ' ');
    codes.emplace_back(c);
  }
  static const char* fields[] = {"DESCRIP", "UNIMEDIDA", "EXISTENCIA", "PRECIO1", "PRECIO2", "PRECIO3",
                                 "PRECIO4", "PRECIO5", "PRECIOMIN", "IMPUESTO", "FOTO"};
  std::size_t i = 0;
  for (auto _ : state) {
    // Because 4096 is a power of two, "& 4095" wraps the counter around the code list.
    if (!k.articulos->Seek(codes[i++ & 4095])) state.SkipWithError("not found");
    for (const char* f : fields) benchmark::DoNotOptimize(k.articulos->Get(f));
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void MissingLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Kiosk k(shop(n));
  std::vector<kit::Value> codes;
  for (int i = 0; i < 4096; ++i) {
    // The "74" prefix never starts an article code ("75") or a synonym ("S"); for example, i = 1
    // gives "741000007919".
    std::string c = "74" + std::to_string(1000000000ull + static_cast<unsigned long long>(i) * 7919ull);
    c.resize(15, ' ');
    codes.emplace_back(c);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const kit::Value& c = codes[i++ & 4095];
    // The synonym index is searched only after Articulo misses, as the kiosk does.
    if (k.articulos->Seek(c) || k.sinonimos->Seek(c)) state.SkipWithError("found");
  }
  state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

// Each Arg is the article count that reaches the benchmark as state.range(0).
BENCHMARK(FoundLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MissingLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
