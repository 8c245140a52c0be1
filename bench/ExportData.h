#pragma once
// Generated POS exports for the benchmarks: the raw usage and period sales
// exports of one restaurant's day, and the site they are laid out in.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <chrono>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

namespace pallix::bench {

namespace fs = std::filesystem;

inline int EnvInt(const char* name, int def)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return def;
    const int n = std::atoi(v);
    return n > 0 ? n : def;
}

struct Site {
    fs::path root;
    fs::path xwc;
    fs::path pos;
    std::vector<std::string> exports;  // export file names
    std::uint64_t bytes = 0;
    int pairs = 0;
};

inline std::string RawUsage(int store, int day)
{
    std::string s = "V5.3,Raw Usage\r\n" + std::to_string(store) + ",Store\r\n";
    for (int p = 0; p < 20; ++p) {
        s += "1," + std::to_string(p) + "," + std::to_string((store * 7 + day * 3 + p * 11) % 400) + ".5,1,2,";
        s += (p == 3 ? "\"Onion, Rings\"" : "Product " + std::to_string(p));
        s += (p < 12 ? ",1\r\n" : ",2\r\n");
    }
    return s;
}

inline std::string PeriodSales(int store, int day, int month, int dom, int year)
{
    std::string s = "Period Sales\r\nLine,Time,Sales,a,b,c,d,e\r\n";
    char buf[96];
    for (int h = 0; h < 48; ++h) {
        std::snprintf(buf, sizeof buf, "1,%d/%d/%d %d:%02d,%d.%02d,0,0,0,0,0\r\n", month, dom, year, h / 2,
                      (h % 2) * 30, (store + day + h * 13) % 900, (h * 7) % 100);
        s += buf;
    }
    return s;
}

inline void Write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// Reads every export of `folder` and nothing else: the bytes read.
inline std::uint64_t ReadAllExports(const fs::path& folder)
{
    std::uint64_t total = 0;
    std::string bytes;
    for (const std::string& name : pallix::FindFiles(folder, "*.csv")) {
        pallix::ReadFileBytes(folder / name, bytes);
        total += bytes.size();
    }
    return total;
}

// A site of its own under the temporary folder ("bench-<name>-<pid>"):
// drive C with the exports of PALLIX_BENCH_RESTAURANTS restaurants (default
// 500) over PALLIX_BENCH_DAYS days (default 365) from 1 January 2016, every
// tenth restaurant in UTF-16, the POS folder "C:\out", and the batch
// converter's program folder.
inline Site MakeSite(std::string_view name)
{
    Site s;
    s.root = fs::temp_directory_path() / ("bench-" + std::string(name) + "-" + std::to_string(::getpid()));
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
}

// A format file that knows products 0 to 11 in day part 1 and 12 to 17 in
// day part 2; the rest are in the ignore list.
inline void WriteMasters(const fs::path& program)
{
    std::string format = "[PRODUCT MIX AND SALES]\r\n";
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < 24; ++i) {
            const int p = list == 0 ? i : i + 12;
            const bool named = (list == 0 && i < 12) || (list == 1 && i < 6);
            const std::string pos = named ? (p == 3 ? "Onion  Rings" : "Product " + std::to_string(p)) : "";
            format += pos + ",P" + std::to_string(p) + ",Duke/PC PHU,150,20,0,0,15,0,0,0,0,12,8,2,20,3,0,,,0;\r\n";
        }
    format += "[HALF HOUR SALES]\r\n10:30AM\r\n";
    for (int k = 0; k < 48; ++k) format += "label," + std::to_string(k * 3) + "; \r\n";
    format += "[WARMER FORMAT]\r\n";
    Write(program / "KPFormat.txt", format);
    std::string ignore;
    for (int p = 18; p < 20; ++p) ignore += "Product " + std::to_string(p) + ",x,0,1;\r\n";
    Write(program / "Ignore.txt", ignore);
}

// Empties the POS folder (what a run wrote).
inline void ClearOutputs(const Site& s)
{
    for (const auto& e : fs::directory_iterator(s.pos)) fs::remove_all(e.path());
}

}  // namespace pallix::bench
