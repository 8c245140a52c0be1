// The monitor's error chart over two years of collected data: the error
// history of 30 days (each day's product names from the products file, its
// errors from the data file) and one past day loaded for the view.
#include "monitor/MonitorCharts.h"
#include "monitor/MonitorHistory.h"
#include "platform/CodePage.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace pallix;
using namespace pallix::yrq;

constexpr int kDays = 730;

// A data file and a products file (UTF-16, as the collector writes it)
// with one section and a day's records for each of the last two years.
struct TwoYears {
    fs::path dir, data, products, labor;
    LocalTime last;

    TwoYears()
    {
        char tmpl[] = "/tmp/pallix-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        data = dir / "R0004217_Data.yrq";
        products = dir / "R0004217_Products.yrq";
        labor = dir / "LaborCfg.txt";
        std::string records = "YRQeod 5.04.04\r\n";
        std::u16string names;
        const TimePoint start = FromLocal(2024, 12, 17, 12) - std::chrono::hours(24) * kDays;
        for (int i = 0; i < kDays; ++i) {
            const LocalTime d = ToLocal(start + std::chrono::hours(24) * i);
            char line[48];
            std::snprintf(line, sizeof line, "{0300,%03d,011,%03d,000}\r\n", d.day, ((d.year & 15) << 4) | d.month);
            records += line;
            for (int m = 360; m < 1440; m += 15) {
                std::snprintf(line, sizeof line, "{%04d,%03d,%03d,000,000}\r\n", m, m % 24, 1 + m % 3);
                records += line;
            }
            char section[24];
            std::snprintf(section, sizeof section, "[%04d.%02d.%02d]\r\n", d.year, d.month, d.day);
            names += Utf8ToWide(section);
            for (int part = 1; part <= 2; ++part)
                for (int p = 1; p <= 24; ++p)
                    names += Utf8ToWide("DP" + std::to_string(part) + "P" + std::to_string(p) + "=Product " +
                                        std::to_string(p) + "\r\n");
            last = d;
        }
        std::ofstream(data, std::ios::binary) << records;
        std::ofstream(products, std::ios::binary) << "\xFF\xFE" << EncodeUtf16Le(names, false);
    }
    ~TwoYears()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const TwoYears& Files()
{
    static const TwoYears files;
    return files;
}

void BM_ErrorHistoryOfThirtyDays(benchmark::State& state)
{
    const TwoYears& f = Files();
    for (auto _ : state) {
        const auto rows = ErrorHistoryRows(f.data, f.products, f.labor, f.last);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_LoadPastDay(benchmark::State& state)
{
    const TwoYears& f = Files();
    for (auto _ : state) {
        const HistoryDay day = LoadHistoryDay(f.data, f.products, f.labor, f.last);
        benchmark::DoNotOptimize(day);
    }
}

}  // namespace

BENCHMARK(BM_ErrorHistoryOfThirtyDays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadPastDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
