// Time per call of the library's formatting: QTRANSFORM through each kind of
// picture (the kit's template alone, function codes, the library's "@z",
// "@F" and "@s" codes, a text template) and QNTOSTR on short and long
// amounts. The kiosk's own picture through formatPicture is the yardstick.
// Also the number module's reading of a stored field and its "%.2f".
//
//   bench_utilities [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string_view>

#include "platform/core/NumberText.h"
#include "platform/core/Picture.h"
#include "platform/table/FieldCodec.h"
#include "qTools/Source/qToolsNumber.h"
#include "qTools/Source/qToolsString.h"

namespace {

void BM_formatPicture_kiosk(benchmark::State& state) {
  double v = 1234.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kit::formatPicture(v, "#999,999,999.99"));
    v += 0.01;
  }
}
BENCHMARK(BM_formatPicture_kiosk);

void transformWith(benchmark::State& state, const kit::Value& value, const char* picture) {
  const kit::Value pic(picture);
  for (auto _ : state) benchmark::DoNotOptimize(qtools::QTRANSFORM(value, pic));
}

void BM_QTRANSFORM_template(benchmark::State& s) { transformWith(s, 1234.5, "999,999,999.99"); }
void BM_QTRANSFORM_codes(benchmark::State& s) { transformWith(s, -1234.5, "@E@( 999,999,999.99"); }
void BM_QTRANSFORM_z(benchmark::State& s) { transformWith(s, 1234.5, "@z 999,999.99"); }
void BM_QTRANSFORM_F(benchmark::State& s) { transformWith(s, kit::Date::fromYmd(2024, 3, 5), "@Fdd de mmmmmmmmmm de yyyy"); }
void BM_QTRANSFORM_s(benchmark::State& s) { transformWith(s, "abcdefghij", "@s12 @! XXXXXXXX"); }
void BM_QTRANSFORM_text(benchmark::State& s) { transformWith(s, "5512345678", "@R (99) 9999-9999"); }
BENCHMARK(BM_QTRANSFORM_template);
BENCHMARK(BM_QTRANSFORM_codes);
BENCHMARK(BM_QTRANSFORM_z);
BENCHMARK(BM_QTRANSFORM_F);
BENCHMARK(BM_QTRANSFORM_s);
BENCHMARK(BM_QTRANSFORM_text);

void BM_QNTOSTR(benchmark::State& state) {
  const double amount = static_cast<double>(state.range(0)) + 0.99;
  for (auto _ : state) benchmark::DoNotOptimize(qtools::QNTOSTR(amount, "P"));
}
BENCHMARK(BM_QNTOSTR)->Arg(21)->Arg(1500)->Arg(999999999);

// Numbers as the table engine reads them from a record (ten numeric fields
// per article looked up) and as printf's "%.2f" writes them, through the
// locale-free number module.
void BM_parseStoredNumber(benchmark::State& state) {
  static constexpr std::string_view fields[] = {"     89.90", "   1250.000", "         3", "-0000026.5"};
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string_view f = fields[i++ % 4];
    benchmark::DoNotOptimize(kit::table::parseStoredNumber(f.data(), f.size()));
  }
}
BENCHMARK(BM_parseStoredNumber);

void BM_fixedText(benchmark::State& state) {
  double v = 1234.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kit::fixedText(v, 2));
    v += 0.01;
  }
}
BENCHMARK(BM_fixedText);

}  // namespace

BENCHMARK_MAIN();
