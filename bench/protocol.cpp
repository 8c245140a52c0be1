// Protocol overhead of a whole plan send (84 records, each framed, written,
// answered "g", with the port opened and closed around each record) against
// the simulated controller on a pseudo-terminal, which has no baud rate of
// its own: the measured time is what the protocol and the port cost beyond
// the line. The counter wire_ms gives the time the same bytes need on a
// real line at 19200 baud (10 bits per byte).
#include "wire/ControllerTiming.h"
#include "controller/TSerialComm.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The records of a send to firmware 500: clock, begin, 3 half-hour, 27 PHU,
// label, 48 products, cross-over and Kestrin masks, end.
std::vector<std::string> PlanRecords()
{
    std::vector<std::string> r;
    r.push_back("31,045,013,017,006,024,001,");
    r.push_back("45,04,11,");
    for (int part = 0; part < 3; ++part) {
        std::string s = "52," + std::to_string(part) + ",0630,";
        for (int i = 0; i < 16; ++i)
            s += "0123,";
        r.push_back(s);
    }
    for (int d = 0; d < 3; ++d)
        for (int w = 0; w < 9; ++w)
            r.push_back("18," + std::to_string(d) + "," + std::to_string(w) + ",000,001,002,003,024,024,024,024,");
    r.push_back("56,04,Thu0617  ,");
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 24; ++i) {
            char buf[128];
            std::snprintf(buf, sizeof buf,
                          "49,%d,%02d,PROD%02d,010,020,241,005,003,000,150,050,030,020,010,020,030,1,", d, i, i);
            r.push_back(buf);
        }
    r.push_back("23,001,002,004,008,");
    r.push_back("26,000,000,000,000,");
    r.push_back("46,04,");
    return r;
}

struct Simulator {
    pid_t pid = -1;
    std::filesystem::path dir;
    bool ready = false;

    Simulator()
    {
        char tmpl[] = "/tmp/pallix-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string link = (dir / "com1").string();
        ::setenv("PALLIX_COM1", link.c_str(), 1);
        std::string prog = std::string(PALLIX_BIN_DIR) + "/kitchen_sim";
        std::string opt = "--link";
        std::vector<char*> argv{prog.data(), opt.data(), const_cast<char*>(link.c_str()), nullptr};
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        FILE* f = ::fdopen(out[0], "r");
        char line[512];
        while (f && std::fgets(line, sizeof line, f))
            if (std::string(line).rfind("READY", 0) == 0) {
                ready = true;
                break;
            }
        if (f)
            std::fclose(f);
    }
    ~Simulator()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_PlanSend84Records(benchmark::State& state)
{
    Simulator sim;
    if (!sim.ready) {
        state.SkipWithError("kitchen_sim did not start");
        return;
    }
    const auto records = PlanRecords();
    pallix::TSerialComm comm;
    comm.Open(1, 19200);
    std::size_t wireBytes = 0;
    for (const auto& r : records)
        wireBytes += comm.Frame(r).size() + 1;  // the frame and its "g"
    for (auto _ : state) {
        for (const auto& r : records) {
            if (comm.SendRecord(r) != 'g') {
                state.SkipWithError("record refused");
                return;
            }
        }
    }
    state.counters["records"] = static_cast<double>(records.size());
    state.counters["wire_bytes"] = static_cast<double>(wireBytes);
    state.counters["wire_ms_19200"] = static_cast<double>(wireBytes) * 10.0 * 1000.0 / 19200.0;
}
BENCHMARK(BM_PlanSend84Records)->Unit(benchmark::kMillisecond)->UseRealTime();

// Requests: 84 version requests with their reply read and checked.
void BM_Request84Versions(benchmark::State& state)
{
    Simulator sim;
    if (!sim.ready) {
        state.SkipWithError("kitchen_sim did not start");
        return;
    }
    pallix::TSerialComm comm;
    comm.Open(1, 19200);
    for (auto _ : state)
        for (int i = 0; i < 84; ++i)
            if (comm.ReadVersion() != 'g') {
                state.SkipWithError("version request failed");
                return;
            }
    const double bytes = 84.0 * (13 + 13);
    state.counters["wire_bytes"] = bytes;
    state.counters["wire_ms_19200"] = bytes * 10.0 * 1000.0 / 19200.0;
}
BENCHMARK(BM_Request84Versions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
