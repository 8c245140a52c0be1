// Conversion and build of a generated year of POS exports, as the batch
// converter runs them (steps 0 and 3), beside reading the same bytes.
//
// Generates, once, the exports of PALLIX_BENCH_RESTAURANTS restaurants
// (default 500) over PALLIX_BENCH_DAYS days (default 365), every tenth
// restaurant in UTF-16, with the master files in the program folder; then:
//   BM_ConvertAndBuild  ConvertToPOS in batch mode and BuildAllRestaurants
//                       (outputs removed and the file systems synced before
//                       each iteration, untimed: nothing is left to write);
//   BM_ReadExports      reading the same export bytes and nothing else.
// Both report the time per export pair; the end prints their ratio.

#include "batch/BatchBuild.h"
#include "batch/BatchMasters.h"
#include "forecast/ConvertToPOS.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"

#include "bench/ExportData.h"
#include "tests/batch/BatchTestSupport.h"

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
        Site s = MakeSite("batch");
        WriteMasters(s.root / "POSInterface");
        return s;
    }();
    return site;
}

double g_buildPerPair = 0;
double g_readPerPair = 0;

void SetPairCounters(benchmark::State& state, int pairs, std::uint64_t bytes, double seconds, double& perPair)
{
    state.counters["pairs"] = pairs;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    perPair = seconds / (static_cast<double>(pairs) * static_cast<double>(state.iterations()));
}

void BM_ConvertAndBuild(benchmark::State& state)
{
    Site& s = TheSite();
    pallix::batch::MasterData master;
    pallix::batch::ReadIgnoreFile(s.root / "POSInterface" / "Ignore.txt", master);
    pallix::batch::ReadFormatFile(s.root / "POSInterface" / "KPFormat.txt", master);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(s);
        ::sync();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pallix::ConvertToPOS converter(pallix::ConvertToPOS::Mode::Batch);
        converter.KeepConverted(pallix::batch::kConvertedInMemory);
        converter.ConvertFiles();
        batchtest::SilentSink sink;
        pallix::StagedWrites writes(pallix::StagedWrites::Groups::AllOrNothing);  // as the batch run commits
        pallix::batch::BuildContext context;
        context.posFolder = s.pos;
        context.posFolderText = "C:\\out";
        context.master = &master;
        context.sink = &sink;
        context.writes = &writes;
        pallix::batch::AddConverted(context, converter.TakeConverted());
        pallix::batch::BuildAllRestaurants(context);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (static_cast<int>(converter.WrittenFiles().size()) != s.pairs) {
            state.SkipWithError("not every pair was converted");
            break;
        }
    }
    SetPairCounters(state, s.pairs, s.bytes, seconds, g_buildPerPair);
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

BENCHMARK(BM_ConvertAndBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadExports)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_buildPerPair > 0 && g_readPerPair > 0) {
        std::printf("convert and build: %.1f us per export pair; read only: %.1f us per pair; ratio %.1f\n",
                    g_buildPerPair * 1e6, g_readPerPair * 1e6, g_buildPerPair / g_readPerPair);
    }
    if (!g_siteMade) return 0;
    const Site& s = TheSite();
    std::printf("%d export pairs, %.1f MB of exports\n", s.pairs, static_cast<double>(s.bytes) / 1e6);
    fs::remove_all(s.root);
    return 0;
}
