#pragma once
// Runs the simulated kitchen controller program for a test: one
// pseudo-terminal per link in a fresh temporary folder, PALLIX_COM<i>
// pointed at the links.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pallix::test {

class SimProcess {
public:
    // `ports` links named com1, com2, ... in a temporary folder; extra
    // arguments follow. PALLIX_COM<first..> point at them.
    explicit SimProcess(std::vector<std::string> args, int ports = 1, int firstCom = 1)
    {
        char tmpl[] = "/tmp/pallix-sim-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        std::vector<std::string> argv{std::string(PALLIX_BIN_DIR) + "/kitchen_sim"};
        for (int i = 0; i < ports; ++i) {
            const std::string link = (dir_ / ("com" + std::to_string(i + 1))).string();
            argv.push_back("--link");
            argv.push_back(link);
            ::setenv(("PALLIX_COM" + std::to_string(firstCom + i)).c_str(), link.c_str(), 1);
        }
        argv.push_back("--dump");
        argv.push_back(DumpPath());
        argv.insert(argv.end(), args.begin(), args.end());

        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> cargv;
            for (auto& a : argv)
                cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        FILE* f = ::fdopen(out[0], "r");
        char line[512];
        while (f && std::fgets(line, sizeof line, f)) {
            std::string s(line);
            if (s.rfind("READY", 0) == 0) {
                ready_ = true;
                break;
            }
            lines_.push_back(s);
        }
        if (f)
            std::fclose(f);
    }

    ~SimProcess()
    {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    bool Ready() const { return ready_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    std::string DumpPath() const { return (dir_ / "dump.txt").string(); }
    std::filesystem::path Dir() const { return dir_; }

    // Ends the program (it writes its dump) and returns the dump.
    std::string StopAndDump()
    {
        Stop();
        std::ifstream in(DumpPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Asks for a dump (SIGUSR1) until `done` accepts it or `limit` passes;
    // the last dump read. For tables the simulator may still be updating.
    std::string DumpUntil(const std::function<bool(const std::string&)>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string dump;
        while (pid_ > 0) {
            std::filesystem::remove(DumpPath());
            ::kill(pid_, SIGUSR1);
            for (int i = 0; i < 100 && !std::filesystem::exists(DumpPath()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::ifstream in(DumpPath());
            std::stringstream ss;
            ss << in.rdbuf();
            dump = ss.str();
            if (done(dump) || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return dump;
    }

    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::vector<std::string> lines_;
};

// Lines of a dump that start with `key=`, values only.
inline std::vector<std::string> DumpValues(const std::string& dump, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            values.push_back(line.substr(key.size() + 1));
    return values;
}

}  // namespace pallix::test
