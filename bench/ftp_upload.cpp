// Uploading 200 files to a local FTP server, against `lftp mput` of the same
// files to the same server, on a quiet machine and beside one busy loop per
// core. Prints the median time of each over PALLIX_BENCH_ROUNDS rounds
// (default 5) and their ratios to lftp's.
//
//   batch upload  step 4 of the batch converter: one restaurant folder of
//                 200 controller files, its list.txt read once and written
//                 once (UploadAllRestaurants);
//   put complete  the uploaders' and the label printer's way: each file
//                 under a temporary name, renamed when complete
//                 (FtpClient::PutComplete on one connection);
//   lftp mput     lftp putting the same 200 files into a folder of their own.
//
// Then the uploaders' way of naming and sending a file (RemoteNames: is its
// name free on the server, then a put that never replaces a file) for 20
// files into an empty folder and into a folder of a chain's night,
// PALLIX_BENCH_FOLDER_NAMES names (default 150,000, more than one listing
// may bring): the time per file is the same in both.
//
// The server is the tests' FTP server (pyftpdlib on 127.0.0.1). Needs
// lftp and python3-pyftpdlib.

#include "batch/BatchSettings.h"
#include "batch/BatchUpload.h"
#include "platform/FtpClient.h"
#include "platform/Process.h"
#include "upload/UploadCommon.h"

#include "tests/batch/BatchTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 200;
constexpr const char* kUser = "xwftp";
constexpr const char* kPassword = "bench-pass";

int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : def;
}

// Keeps whether the history told a file not sent.
class Sink : public batchtest::SilentSink {
public:
    void History(std::string_view line) override {
        if (line.find("Not sent") != std::string_view::npos) failed = true;
    }
    bool failed = false;
};

// The tests' FTP server on a port of its own.
class Server {
public:
    explicit Server(const fs::path& root) {
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0) return;
        pallix::StartOptions options;
        options.program = "/usr/bin/python3";
        options.args = {std::string(PALLIX_SOURCE_DIR) + "/tests/common/ftpserver.py", root.string(), kUser, kPassword};
        options.stdoutFd = output[1];
        const bool started = process_.Start(options);
        close(output[1]);
        std::string line;
        while (started && line.find('\n') == std::string::npos) {
            pollfd pfd{output[0], POLLIN, 0};
            if (poll(&pfd, 1, 30000) <= 0) break;
            char buffer[64];
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        close(output[0]);
        port = std::atoi(line.c_str());
    }
    ~Server() {
        process_.Terminate();
        process_.Wait(std::chrono::seconds(30));
    }
    int port = 0;

private:
    pallix::Process process_;
};

// One busy loop per core, in processes of their own, while it lives.
class BusyLoops {
public:
    BusyLoops() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                while (true) spin = spin + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

double Seconds(const std::function<bool()>& run, bool& ok) {
    const auto start = Clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Site {
    fs::path root, serverRoot, pos, files;
};

// The 200 controller files (1 KB each) of restaurant R0000001 in its "PCP"
// folder, and the same bytes as plain files for lftp and PutComplete.
void LayFiles(const Site& s) {
    fs::remove_all(s.pos);
    fs::create_directories(s.pos / "R0000001" / "PCP");
    for (int i = 0; i < kFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "KitchenPallix%06dThu.PCP", 160000 + i);
        std::string bytes(1024, static_cast<char>('A' + i % 26));
        std::ofstream(s.pos / "R0000001" / "PCP" / name, std::ios::binary) << bytes;
        std::ofstream(s.files / name, std::ios::binary) << bytes;
    }
}

void EmptyRemote(const Site& s, const char* folder) {
    fs::remove_all(s.serverRoot / folder);
    fs::create_directories(s.serverRoot / folder);
}

bool BatchUpload(const Site& s, int port) {
    EmptyRemote(s, "home/xwftp/lumdir/R0000001");
    Sink sink;
    pallix::batch::UploadContext context;
    context.posFolder = s.pos;
    context.login = {"127.0.0.1", port, kUser, kPassword};
    context.sink = &sink;
    context.workFolder = s.root / "work";
    fs::create_directories(context.workFolder);
    const auto outcome = pallix::batch::UploadAllRestaurants(context);
    return outcome.notSent == 0 && !sink.failed;
}

// Logs `ftp` in to the benchmark's server.
bool Connect(pallix::FtpClient& ftp, int port) {
    pallix::FtpOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    options.user = kUser;
    options.password = kPassword;
    return ftp.Connect(options);
}

bool PutComplete(const Site& s, int port) {
    EmptyRemote(s, "put");
    pallix::FtpClient ftp;
    if (!Connect(ftp, port)) return false;
    for (const auto& e : fs::directory_iterator(s.files))
        if (!ftp.PutComplete(e.path(), "/put/" + e.path().filename().string())) return false;
    ftp.Quit();
    return true;
}

bool LftpMput(const Site& s, int port) {
    EmptyRemote(s, "lftp");
    pallix::Process lftp;
    pallix::StartOptions options;
    options.program = "/usr/bin/lftp";
    options.args = {"-u", std::string(kUser) + "," + kPassword, "-p", std::to_string(port), "-e",
                    "set ftp:passive-mode on; set net:max-retries 1; lcd " + s.files.string() +
                        "; mput -O /lftp *.PCP; quit",
                    "127.0.0.1"};
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    options.stdoutFd = null;
    if (!lftp.Start(options)) return false;
    close(null);
    if (!lftp.Wait(std::chrono::minutes(5))) return false;
    std::size_t arrived = 0;
    for (const auto& e : fs::directory_iterator(s.serverRoot / "lftp")) arrived += e.is_regular_file() ? 1 : 0;
    return lftp.ExitCode() == 0 && arrived == kFiles;
}

// A chain's night in the server's "yrq" folder: `names` empty files named
// as the restaurants' files are.
void LayFolder(const Site& s, int names) {
    EmptyRemote(s, "yrq");
    const char* kinds[] = {"Data", "Products", "YRQLog", "Dump"};
    for (int i = 0; i < names; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "R%07d_%s_20141117.raw", 1 + i / 4, kinds[i % 4]);
        std::ofstream(s.serverRoot / "yrq" / name);
    }
}

// 20 outbox files named and sent as the uploaders do, one of them under a
// name the folder holds already.
bool UploaderNames(const Site& s, int port) {
    pallix::FtpClient ftp;
    if (!Connect(ftp, port) || !ftp.ChangeFolder("/yrq")) return false;
    pallix::upload::RemoteNames names(ftp);
    int n = 0;
    for (const auto& e : fs::directory_iterator(s.files)) {
        if (n++ == 20) break;
        const std::string name = n == 1 ? "R0000001_Data_20141117.raw" : e.path().filename().string();
        const auto free = names.FreeName(name);
        if (!free) return false;
        names.Taken(*free);
        if (!names.Put(e.path(), name, *free, 1, [](const std::string&) {})) return false;
        ftp.Delete(*free);  // the folder stays as it was for the next round
    }
    ftp.Quit();
    return true;
}

}  // namespace

int main() {
    if (!fs::exists("/usr/bin/lftp")) {
        std::printf("lftp is not installed: nothing measured\n");
        return 0;
    }
    Site s;
    s.root = fs::temp_directory_path() / ("bench-ftp-" + std::to_string(getpid()));
    s.serverRoot = s.root / "server";
    s.pos = s.root / "out";
    s.files = s.root / "files";
    fs::create_directories(s.serverRoot);
    fs::create_directories(s.files);
    const int rounds = EnvInt("PALLIX_BENCH_ROUNDS", 5);
    bool ok = true;
    {
        Server server(s.serverRoot);
        if (server.port <= 0) {
            std::printf("the FTP server did not start\n");
            return 1;
        }
        for (const bool busy : {false, true}) {
            std::vector<double> batch, put, lftp;
            {
                std::unique_ptr<BusyLoops> loops;
                if (busy) loops = std::make_unique<BusyLoops>();
                for (int r = 0; r < rounds; ++r) {
                    LayFiles(s);
                    batch.push_back(Seconds([&] { return BatchUpload(s, server.port); }, ok));
                    put.push_back(Seconds([&] { return PutComplete(s, server.port); }, ok));
                    lftp.push_back(Seconds([&] { return LftpMput(s, server.port); }, ok));
                }
            }
            const double l = Median(lftp);
            std::printf("%s: %d files, median of %d rounds: batch upload %.3f s, put complete %.3f s, lftp mput "
                        "%.3f s; ratio to lftp: batch upload %.2f, put complete %.2f\n",
                        busy ? "beside one busy loop per core" : "quiet", kFiles, rounds, Median(batch), Median(put),
                        l, Median(batch) / l, Median(put) / l);
            std::fflush(stdout);
        }
        const int folderNames = EnvInt("PALLIX_BENCH_FOLDER_NAMES", 150000);
        double perFile[2] = {0, 0};
        for (const int names : {0, folderNames}) {
            LayFolder(s, names);
            std::vector<double> times;
            for (int r = 0; r < rounds; ++r) times.push_back(Seconds([&] { return UploaderNames(s, server.port); }, ok));
            perFile[names == 0 ? 0 : 1] = Median(times) / 20;
        }
        std::printf("uploaders, 20 files, median of %d rounds: %.2f ms a file into an empty folder, %.2f ms a file "
                    "into a folder of %d names (ratio %.2f)\n",
                    rounds, perFile[0] * 1000, perFile[1] * 1000, folderNames, perFile[1] / perFile[0]);
    }
    fs::remove_all(s.root);
    if (!ok) std::printf("some uploads failed: the figures are not valid\n");
    return ok ? 0 : 1;
}
