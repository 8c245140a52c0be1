// The batch run's steps 0 to 3 (convert, history, masters, build) for 200
// restaurants x 14 days with the batch dialog shown, against the file
// system's floor: a minimal loop that creates, renames and deletes the same
// files (a forecast and its "convert" copy per export pair, each through a
// temporary; the per-day controller file the same way; the "convert" copy
// deleted; one KPFormat.PCP per restaurant) with one sync. Each starts with
// nothing left to write (a sync before, not timed). Prints the median of
// PALLIX_BENCH_ROUNDS rounds (default 5) of each, their ratio, and the
// median and range of the ratios of the rounds (a round runs both, one after
// the other, so a busy moment of the machine weighs on both).
//
// PALLIX_BENCH_RESTAURANTS and PALLIX_BENCH_DAYS change the site (defaults
// 200 and 14). Without a display the dialog is shown on Qt's offscreen
// platform.

#include "batch/forms/TBatchPCPallixDlg.h"

#include "bench/ExportData.h"

#include <QApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace pallix::bench;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Steps 0 to 3 with the dialog on screen; the number of status lines.
double DialogRun(const Site& s, int& lines) {
    ClearOutputs(s);
    fs::remove(s.root / "POSInterface" / "BatchHistory.txt");
    ::sync();
    TBatchPCPallixDlg dlg;
    dlg.exitProgram = [](int) {};
    // As the program runs them: one step per paint of the shown dialog,
    // from the moment it is shown until step 3 has ended.
    const auto start = Clock::now();
    dlg.Show();
    while (dlg.Run().step < 4) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    dlg.Run().step = 5;  // no upload
    lines = dlg.ListBox1.Count();
    dlg.Hide();
    return seconds;
}

void WriteNew(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
    ::close(fd);
}

// The same files created, renamed and deleted, and one sync.
double Floor(const Site& s, std::size_t forecastBytes, std::size_t pcpBytes) {
    ClearOutputs(s);
    const std::string forecast(forecastBytes, 'f');
    const std::string pcp(pcpBytes, 'p');
    ::sync();
    const auto start = Clock::now();
    std::string last;
    for (std::size_t i = 0; i + 1 < s.exports.size(); i += 2) {
        // RawUsage_<store>_<date>.csv: one folder per store.
        const std::string& name = s.exports[i];
        const std::string store = name.substr(9, name.find('_', 9) - 9);
        const fs::path folder = s.pos / ("R" + store);
        if (store != last) {
            fs::create_directories(folder / "convert");
            fs::create_directories(folder / "PCP");
            if (!last.empty()) {
                WriteNew(s.pos / ("R" + last) / "PCP" / ".KPFormat.tmp", pcp);
                fs::rename(s.pos / ("R" + last) / "PCP" / ".KPFormat.tmp", s.pos / ("R" + last) / "PCP" / "KPFormat.PCP");
            }
            last = store;
        }
        const std::string day = "KitchenPallix" + std::to_string(i) + "Thu";
        WriteNew(folder / "convert" / ("." + day + ".tmp"), forecast);
        WriteNew(folder / ("." + day + ".tmp"), forecast);
        fs::rename(folder / "convert" / ("." + day + ".tmp"), folder / "convert" / (day + ".csv"));
        fs::rename(folder / ("." + day + ".tmp"), folder / (day + ".csv"));
        WriteNew(folder / "PCP" / ("." + day + ".tmp"), pcp);
        fs::rename(folder / "PCP" / ("." + day + ".tmp"), folder / "PCP" / (day + ".PCP"));
        fs::remove(folder / "convert" / (day + ".csv"));
    }
    if (!last.empty()) {
        WriteNew(s.pos / ("R" + last) / "PCP" / ".KPFormat.tmp", pcp);
        fs::rename(s.pos / ("R" + last) / "PCP" / ".KPFormat.tmp", s.pos / ("R" + last) / "PCP" / "KPFormat.PCP");
    }
    ::sync();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t AnyFileSize(const fs::path& folder, std::string_view extension) {
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == extension) return e.file_size();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("PALLIX_BENCH_RESTAURANTS", std::to_string(EnvInt("PALLIX_BENCH_RESTAURANTS", 200)).c_str(), 1);
    ::setenv("PALLIX_BENCH_DAYS", std::to_string(EnvInt("PALLIX_BENCH_DAYS", 14)).c_str(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const Site s = MakeSite("dialog");
    WriteMasters(s.root / "POSInterface");
    const int rounds = EnvInt("PALLIX_BENCH_ROUNDS", 5);
    std::vector<double> runs, floors, ratios;
    int lines = 0;
    for (int r = 0; r < rounds; ++r) {
        runs.push_back(DialogRun(s, lines));
        const std::size_t forecastBytes = AnyFileSize(s.pos, ".csv");
        const std::size_t pcpBytes = AnyFileSize(s.pos, ".PCP");
        floors.push_back(Floor(s, forecastBytes, pcpBytes));
        ratios.push_back(runs.back() / floors.back());
    }
    std::printf("%d export pairs, %d status lines; median of %d rounds: steps 0-3 with the dialog %.3f s, "
                "create/rename/delete floor %.3f s; ratio %.2f; ratio of the rounds: median %.2f, %.2f to %.2f\n",
                s.pairs, lines, rounds, Median(runs), Median(floors), Median(runs) / Median(floors), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    fs::remove_all(s.root);
    return 0;
}
