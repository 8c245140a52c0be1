// The batch run's steps 0 to 3 (convert, history, masters, build) for 200
// restaurants x 14 days with the batch dialog shown, against the file
// system's floor: what the output needs and no more. The floor reads every
// export, makes the folders the run left and creates, writes and renames
// (through a temporary beside it) each file the run left, at its size, then
// syncs the file system once (syncfs). Each starts with nothing left to
// write (a sync before, not timed). Prints the median of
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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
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

// What a run left: its folders (each after the one holding it) and files
// with their sizes, under the POS folder, and its history.
struct Output {
    std::vector<fs::path> folders;
    std::vector<std::pair<fs::path, std::uintmax_t>> files;
    std::uintmax_t largest = 0;
};

Output WhatTheRunLeft(const Site& s) {
    Output out;
    for (const auto& e : fs::recursive_directory_iterator(s.pos)) {
        if (e.is_directory()) {
            out.folders.push_back(e.path());
        } else if (e.is_regular_file()) {
            out.files.emplace_back(e.path(), e.file_size());
        }
    }
    const fs::path history = s.root / "POSInterface" / "BatchHistory.txt";
    if (fs::exists(history)) out.files.emplace_back(history, fs::file_size(history));
    std::sort(out.folders.begin(), out.folders.end());
    for (const auto& [path, size] : out.files) out.largest = std::max(out.largest, size);
    return out;
}

// The same output made the cheapest way that still makes it whole: every
// export read, the folders made, each file written through a temporary
// and renamed, one syncfs.
double Floor(const Site& s, const Output& out) {
    ClearOutputs(s);
    fs::remove(s.root / "POSInterface" / "BatchHistory.txt");
    const std::string bytes(out.largest, 'f');
    ::sync();
    const auto start = Clock::now();
    ReadAllExports(s.xwc);
    for (const fs::path& folder : out.folders) ::mkdir(folder.c_str(), 0777);
    for (const auto& [path, size] : out.files) {
        const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) continue;
        if (::write(fd, bytes.data(), static_cast<std::size_t>(size)) < 0) std::perror("write");
        ::close(fd);
        ::rename(temporary.c_str(), path.c_str());
    }
    const int root = ::open(s.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::syncfs(root);
    ::close(root);
    return std::chrono::duration<double>(Clock::now() - start).count();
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
    Output left;
    for (int r = 0; r < rounds; ++r) {
        runs.push_back(DialogRun(s, lines));
        left = WhatTheRunLeft(s);
        floors.push_back(Floor(s, left));
        ratios.push_back(runs.back() / floors.back());
    }
    std::printf("%d export pairs, %d status lines, %zu files in %zu folders left; median of %d rounds: "
                "steps 0-3 with the dialog %.3f s, floor (read, create, write, rename, one syncfs) %.3f s; "
                "ratio %.2f; ratio of the rounds: median %.2f, %.2f to %.2f\n",
                s.pairs, lines, left.files.size(), left.folders.size(), rounds, Median(runs), Median(floors),
                Median(runs) / Median(floors), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    fs::remove_all(s.root);
    return 0;
}
