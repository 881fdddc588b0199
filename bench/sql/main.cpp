// bench_sql: the kiosk's lookup on the DBF route beside the SQL route (ODBC
// on SQLite, on PostgreSQL, or any connection text), on the same shop.
//
//   bench_sql --data DIR [--route NAME=CONNECTION]... [--codes K] [--seconds S]
//
// DIR holds the shop's Articulo, ArtSinnm and Params; each --route names a
// database holding the same tables (scripts/bench-sql.sh loads them with
// dbftool sql). For every route and for codes found, found through a
// synonym and missing: lookups per second and the time per lookup
// (ArticleLookup::CodigoBuscar and the labels' texts), over K codes drawn
// at random (fixed seed) and looked up round and round for S seconds. Every
// code is checked once to give what it stands for before the clock runs.
// Not a test.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/core/NumberText.h"
#include "platform/table/DataSet.h"
#include "Quorel/Source/ArticleDisplay.h"
#include "Quorel/Source/Utilerias.h"

namespace {

struct Route {
  std::string name;
  std::string connect;  // empty: the DBF route
};

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "bench_sql: %s\n", why.c_str());
  std::exit(1);
}

// Codes of a table's field, K at random (live records only).
std::vector<std::string> sample(const std::string& dbf, const char* field, std::size_t k, std::mt19937& rng) {
  kit::TDbfDataSet ds;
  ds.cName = dbf;
  ds.lDisplayErrors = false;
  ds.Open();
  const std::uint32_t n = ds.RecCount();
  if (n == 0) die(dbf + " holds no records");
  std::uniform_int_distribution<std::uint32_t> pick(1, n);
  std::vector<std::string> codes;
  for (std::size_t tries = 0; codes.size() < k && tries < k * 20; ++tries) {
    ds.GoTo(pick(rng));
    if (ds.Eof() || ds.Deleted()) continue;
    codes.push_back(kit::rtrimmed(ds.Get(field).asText()));
  }
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data;
  std::vector<Route> routes{{"dbf", ""}};
  std::size_t k = 2000;
  double seconds = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--route" && i + 1 < argc) {
      const std::string r = argv[++i];
      const auto eq = r.find('=');
      if (eq == std::string::npos) die("--route NAME=CONNECTION");
      routes.push_back({r.substr(0, eq), r.substr(eq + 1)});
    } else if (a == "--codes" && i + 1 < argc) {
      k = kit::parseInteger<std::size_t>(argv[++i]).value_or(0);
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = kit::parseNumber(argv[++i]).value_or(0);
    } else {
      die("usage: bench_sql --data DIR [--route NAME=CONNECTION]... [--codes K] [--seconds S]");
    }
  }
  if (data.empty()) die("--data DIR is needed");
  if (data.back() != '/') data += '/';

  std::mt19937 rng(1);
  const struct Kind {
    const char* name;
    std::vector<std::string> codes;
    quorel::LookupOutcome outcome;
  } kinds[] = {
      {"found", sample(data + "Articulo.dbf", "CODIGO", k, rng), quorel::LookupOutcome::Found},
      {"synonym", sample(data + "ArtSinnm.dbf", "SINONIMO", k, rng), quorel::LookupOutcome::Found},
      {"missing",
       [&] {
         std::vector<std::string> codes;
         for (std::size_t i = 0; i < k; ++i) codes.push_back("999" + std::to_string(1000000000 + i));
         return codes;
       }(),
       quorel::LookupOutcome::NotFound},
  };

  std::printf("%-12s %-8s %12s %14s %8s\n", "route", "codes", "lookups/s", "us/lookup", "lookups");
  for (const Route& route : routes) {
    quorel::ArticleLookup lookup({data, "", "DBFCDX", route.connect});
    if (!lookup.Open()) die(route.name + ": the tables cannot be opened");
    for (const Kind& kind : kinds) {
      for (const std::string& code : kind.codes) {
        const quorel::LookupResult r = lookup.CodigoBuscar(code);
        if (r.outcome != kind.outcome)
          die(route.name + ": " + code + " is not " + kind.name + " (" + kit::TOSTRING(r.error.DESCRIPTION) + ")");
      }
      const auto start = std::chrono::steady_clock::now();
      const auto until = start + std::chrono::duration<double>(seconds);
      std::size_t done = 0;
      auto now = start;
      while (now < until) {
        for (std::size_t i = 0; i < 64; ++i) {
          const quorel::LookupResult r = lookup.CodigoBuscar(kind.codes[done % kind.codes.size()]);
          if (r.outcome != kind.outcome) die(route.name + ": a lookup failed while timed");
          // The labels' texts, as the window makes them.
          if (r.outcome == quorel::LookupOutcome::Found && quorel::ShownNumbers(r.display).cPrecio.size() != 15)
            die(route.name + ": a price not shown in 15 positions");
          ++done;
        }
        now = std::chrono::steady_clock::now();
      }
      const double elapsed = std::chrono::duration<double>(now - start).count();
      std::printf("%-12s %-8s %12s %14s %8zu\n", route.name.c_str(), kind.name,
                  kit::fixedText(static_cast<double>(done) / elapsed, 0).c_str(),
                  kit::fixedText(elapsed / static_cast<double>(done) * 1e6, 1).c_str(), done);
      std::fflush(stdout);
    }
  }
  return 0;
}
