#pragma once
// A temporary installation of the batch converter: the program folder with
// PC Pallix's master files, drive C with the export and POS folders, and
// the exports of a few restaurants. Expected controller files are built
// here from the record layouts, independently of the writers.

#include "batch/BatchRun.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/WinPath.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

namespace batchtest {

namespace fs = std::filesystem;

// A batch run's sink that keeps nothing; a test overrides what it watches.
class SilentSink : public pallix::batch::BatchSink {
public:
    void Status(std::string_view) override {}
    void ClearStatus() override {}
    void Progress() override {}
    void NewProductsFound() override {}
    void History(std::string_view) override {}
};

// A batch run's view that shows nothing.
class QuietView : public pallix::batch::BatchView {
public:
    void Status(std::string_view) override {}
    void ClearStatus() override {}
    void Progress() override {}
    void NewProductsFound() override {}
    void EndDisplay(std::string_view) override {}
};

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Spit(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Spoils a forecast of the tests' exports: its Fries quantity of 20 becomes
// "abc", a quantity that is no number. False when the forecast holds none.
inline bool SpoilFriesQuantity(const fs::path& forecast) {
    std::string text = Slurp(forecast);
    const std::size_t fries = text.find("\nFries,20,");
    if (fries == std::string::npos) return false;
    text.replace(fries, 11, "\nFries,abc,");
    Spit(forecast, text);
    return true;
}

inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets or clears the file system's immutable flag of `p` (needs root and a
// file system that has it): a rename onto the file, its deletion or a new
// name in it (a folder) then fail with EPERM. False when it cannot be set.
inline bool SetImmutable(const fs::path& p, bool on) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// One product of an export: name, quantity, day part (1 or 2).
struct Sold {
    std::string name;
    int quantity;
    int dayPart;
};

// Half-hour sales of the exports: bin i (from midnight) sells 10 + i.
inline int BinSales(int i) { return 10 + i; }

// A frame line of a controller file: "{" text checksum "}" CR LF.
inline std::string Frame(const std::string& text) {
    unsigned sum = 0;
    for (unsigned char c : text) sum += c;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03u}", sum % 256);
    return "{" + text + buf + "\r\n";
}

// "%0Nd," of `v`, N given as the format's width ("%03d," -> 3).
inline std::string Num(std::string_view format, int v) {
    const std::size_t width = static_cast<std::size_t>(format[2] - '0');
    std::string digits = std::to_string(v);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits + ",";
}

// The format file's products: day part 1 Burger, Fries; day part 2
// Burger, Nuggets (crossed over).
struct FormatProduct {
    std::string pos, name;
    int ratio, maxPerPan, minPerPan, hold, cook;
    std::string cross;
};
inline std::array<std::array<FormatProduct, 24>, 2> FormatProducts() {
    std::array<std::array<FormatProduct, 24>, 2> p{};
    p[0][0] = {"Burger", "BURG", 12, 8, 2, 20, 3, ""};
    p[0][1] = {"Fries", "FRY", 30, 9, 1, 7, 4, ""};
    p[1][0] = {"Burger", "BURG", 14, 8, 2, 20, 3, ""};
    p[1][1] = {"Nuggets", "NUGGET", 25, 6, 1, 30, 5, "X"};
    return p;
}

inline std::string KPFormatText() {
    std::string t = "[PRODUCT MIX AND SALES]\r\n";
    for (const auto& list : FormatProducts())
        for (const FormatProduct& p : list) {
            t += p.pos + "," + p.name + ",Duke/PC PHU,150,20,0,0,15,0,0,0,0," + std::to_string(p.ratio) + "," +
                 std::to_string(p.maxPerPan) + "," + std::to_string(p.minPerPan) + "," + std::to_string(p.hold) +
                 "," + std::to_string(p.cook) + ",0," + p.cross + ",,0;\r\n";
        }
    t += "[HALF HOUR SALES]\r\n10:30AM\r\n";
    // From 05:00: slot s (from midnight) holds 100 + s.
    for (int k = 0; k < 48; ++k) t += "label," + std::to_string(100 + (k + 10) % 48) + "; \r\n";
    t += "[WARMER FORMAT]\r\n";
    return t;
}

inline std::string ExpectedKPFormatPcp(int changeOver) {
    std::string t;
    for (int part = 0; part < 3; ++part) {
        std::string r = "52," + std::to_string(part) + "," + Num("%04d,", changeOver);
        for (int k = 0; k < 16; ++k) r += Num("%04d,", 100 + part * 16 + k);
        t += Frame(r);
    }
    const auto products = FormatProducts();
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < 24; ++i) {
            const FormatProduct& p = products[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)];
            std::string name = p.name;
            name.resize(6, ' ');
            t += Frame("49," + std::to_string(list) + "," + Num("%02d,", i) + name + "," + Num("%03d,", p.ratio) +
                       Num("%03d,", p.maxPerPan) + Num("%03d,", p.hold) + Num("%03d,", p.cook) +
                       Num("%03d,", p.minPerPan));
        }
    t += Frame("23,002,000,000,000,");  // Nuggets, day-part-2 slot 1
    return t;
}

// The per-day file of a forecast built from `sold` with the exports' half
// hours and a change-over at 10:30 (slots 10 to 20 are day part 1).
inline std::string ExpectedDayPcp(int weekday, const std::string& label, const std::vector<Sold>& sold) {
    long dp1 = 0, dp2 = 0;
    for (int s = 10; s < 21; ++s) dp1 += BinSales(s);
    for (int s = 21; s < 48; ++s) dp2 += BinSales(s);
    for (int s = 0; s < 10; ++s) dp2 += BinSales(s);
    std::string t = Frame("45," + Num("%02d,", weekday) + Num("%02d,", weekday + 7));
    t += Frame("28," + Num("%02d,", weekday) + label + "  ,");
    t += Frame("42," + Num("%02d,", weekday) + "0630,");
    for (int s = 0; s < 48; ++s) t += Frame("55," + Num("%02d,", weekday) + Num("%02d,", s) + Num("%04d,", BinSales(s)));
    const auto products = FormatProducts();
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < 24; ++i) {
            long q = 0;
            const std::string& pos = products[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)].pos;
            for (const Sold& s : sold)
                if (!pos.empty() && s.name == pos && s.dayPart == list + 1) q = s.quantity;
            const long total = list == 0 ? dp1 : dp2;
            const int v = total == 0 ? 0 : static_cast<int>(q * (list == 0 ? 300 : 500) / total);
            t += Frame("29," + std::to_string(list) + "," + Num("%02d,", weekday) + Num("%02d,", i) + Num("%03d,", v));
        }
    return t;
}

class Installation {
public:
    Installation() {
        static int counter = 0;
        root = fs::temp_directory_path() / ("batch-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root);
        program = root / "POSInterface";
        fs::create_directories(program);
        driveC = root / "c";
        xwc = driveC / "POSDataForXWC";
        pos = driveC / "out";
        fs::create_directories(xwc);
        fs::create_directories(pos);
        if (const char* old = std::getenv("PALLIX_DRIVES")) oldDrives_ = old;
        ::setenv("PALLIX_DRIVES", ("C=" + driveC.string()).c_str(), 1);
        pallix::OverrideProgramPathForTesting(program / "CmdLinePCPallix");
        Spit(program / "KPFormat.txt", KPFormatText());
        Spit(program / "Ignore.txt", "Onion,Onion Rings,1,1.0;\r\nBurger,Burger,0,0;\r\n");
        fs::copy_file(fs::path(PALLIX_SOURCE_DIR) / "dist/POSInterface/PCPallixDefaults.ini",
                      program / "PCPallixDefaults.ini");
        pallix::SetClock(&clock_);
    }
    ~Installation() {
        pallix::SetClock(nullptr);
        pallix::OverrideProgramPathForTesting({});
        if (oldDrives_) ::setenv("PALLIX_DRIVES", oldDrives_->c_str(), 1);
        else ::unsetenv("PALLIX_DRIVES");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // The exports of one restaurant and day (8-bit, or UTF-16 from names
    // written in UTF-8).
    void Export(int store, int year, int month, int day, const std::vector<Sold>& sold, bool wide = false) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "_%d_%04d.%02d.%02d.csv", store, year, month, day);
        std::string raw = std::string(wide ? "v5.3" : "V5.3") + ",Raw Usage\r\n" + std::to_string(store) + ",Store\r\n";
        for (const Sold& s : sold)
            raw += "1,2," + std::to_string(s.quantity) + ".0,1,2," + s.name + "," + std::to_string(s.dayPart) + "\r\n";
        std::string sales = "Period Sales\r\nLine,Time,Sales,a,b,c,d,e\r\n";
        for (int i = 0; i < 48; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "1,%d/%d/%d %d:%02d,%d.00,0,0,0,0,0\r\n", month, day, year, i / 2,
                          (i % 2) * 30, BinSales(i));
            sales += line;
        }
        if (wide) {
            raw = Utf16(raw);
            sales = Utf16(sales);
        }
        Spit(xwc / (std::string("RawUsage") + suffix), raw);
        Spit(xwc / (std::string("PeriodSales") + suffix), sales);
    }

    // UTF-16LE with a byte-order mark, from UTF-8 text.
    static std::string Utf16(const std::string& utf8) { return pallix::EncodeUtf16Le(pallix::Utf8ToWide(utf8), true); }

    void CentralServer(int port, const std::string& extra = {}) {
        Spit(program / "CmdLinePCPallix.ini",
             "[Central FTP]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n" + extra);
    }

    fs::path root, program, driveC, xwc, pos;

private:
    std::optional<std::string> oldDrives_;
    pallix::FixedClock clock_{pallix::FromLocal(2016, 5, 14, 6, 30, 15)};
};

}  // namespace batchtest
