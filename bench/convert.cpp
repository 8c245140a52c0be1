// Batch conversion of a year of POS exports for many restaurants.
//
// Generates, once, the exports of PALLIX_BENCH_RESTAURANTS restaurants
// (default 500) over PALLIX_BENCH_DAYS days (default 365) into a temporary
// export folder (every tenth restaurant exports UTF-16), then measures:
//   BM_ConvertBatch  ConvertToPOS in batch mode over the whole folder
//                    (restaurant folders and "convert" copies removed
//                    before each iteration, outside the timing);
//   BM_ReadExports   reading the same export bytes and nothing else.
// Both report the time per export pair; the end prints their ratio.
// The full default set is about 500 MB of exports; scale it down with the
// two variables for a quick run.

#include "forecast/ConvertToPOS.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include "bench/ExportData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pallix::bench;

bool g_siteMade = false;

Site& TheSite()
{
    static Site site = [] {
        g_siteMade = true;
        Site s = MakeSite("convert");
        return s;
    }();
    return site;
}

double g_convertPerPair = 0;
double g_readPerPair = 0;

void SetPairCounters(benchmark::State& state, int pairs, std::uint64_t bytes, double seconds, double& perPair)
{
    state.counters["pairs"] = pairs;
    state.counters["time_per_pair"] =
        benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    perPair = seconds / (static_cast<double>(pairs) * static_cast<double>(state.iterations()));
}

void BM_ConvertBatch(benchmark::State& state)
{
    Site& s = TheSite();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(s);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pallix::ConvertToPOS converter(pallix::ConvertToPOS::Mode::Batch);
        converter.ConvertFiles();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (static_cast<int>(converter.WrittenFiles().size()) != s.pairs) {
            state.SkipWithError("not every pair was converted");
            break;
        }
    }
    SetPairCounters(state, s.pairs, s.bytes, seconds, g_convertPerPair);
}

void BM_ReadExports(benchmark::State& state)
{
    Site& s = TheSite();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAllExports(s.xwc));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetPairCounters(state, s.pairs, s.bytes, seconds, g_readPerPair);
}

BENCHMARK(BM_ConvertBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReadExports)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_convertPerPair > 0 && g_readPerPair > 0) {
        std::printf("convert: %.1f us per export pair; read only: %.1f us per pair; ratio %.1f\n",
                    g_convertPerPair * 1e6, g_readPerPair * 1e6, g_convertPerPair / g_readPerPair);
    }
    if (!g_siteMade) return 0;
    const Site& s = TheSite();
    std::printf("%d export pairs, %.1f MB of exports\n", s.pairs, static_cast<double>(s.bytes) / 1e6);
    fs::remove_all(s.root);
    return 0;
}
