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
        Site s;
        s.root = fs::temp_directory_path() / ("bench-convert-" + std::to_string(::getpid()));
        s.xwc = s.root / "c" / "POSDataForXWC";
        s.pos = s.root / "c" / "out";
        fs::create_directories(s.xwc);
        fs::create_directories(s.pos);
        fs::create_directories(s.root / "POSInterface");
        ::setenv("PALLIX_DRIVES", ("C=" + (s.root / "c").string()).c_str(), 1);
        pallix::OverrideProgramPathForTesting(s.root / "POSInterface" / "CmdLinePCPallix");

        const int restaurants = EnvInt("PALLIX_BENCH_RESTAURANTS", 500);
        const int days = EnvInt("PALLIX_BENCH_DAYS", 365);
        using namespace std::chrono;
        const sys_days first = sys_days{year{2016} / January / 1};
        for (int r = 1; r <= restaurants; ++r) {
            const bool wide = r % 10 == 0;
            for (int d = 0; d < days; ++d) {
                const year_month_day date{first + std::chrono::days{d}};
                char suffix[64];
                std::snprintf(suffix, sizeof suffix, "_%05d_%04d.%02u.%02u.csv", r, int(date.year()),
                              unsigned(date.month()), unsigned(date.day()));
                std::string raw = RawUsage(r, d);
                std::string sales = PeriodSales(r, d, int(unsigned(date.month())), int(unsigned(date.day())),
                                                int(date.year()));
                if (wide) {
                    raw.replace(0, 4, "v5.3");
                    raw = pallix::EncodeUtf16Le(pallix::ToWide(raw), true);
                    sales = pallix::EncodeUtf16Le(pallix::ToWide(sales), true);
                }
                s.exports.push_back(std::string("RawUsage") + suffix);
                s.exports.push_back(std::string("PeriodSales") + suffix);
                Write(s.xwc / s.exports[s.exports.size() - 2], raw);
                Write(s.xwc / s.exports.back(), sales);
                s.bytes += raw.size() + sales.size();
                ++s.pairs;
            }
        }
        return s;
    }();
    return site;
}

void ClearOutputs(const Site& s)
{
    for (const auto& e : fs::directory_iterator(s.pos)) fs::remove_all(e.path());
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
