#pragma once
// Generated POS exports for the benchmarks: the raw usage and period sales
// exports of one restaurant's day, and the site they are laid out in.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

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

}  // namespace pallix::bench
