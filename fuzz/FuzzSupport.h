#pragma once
// Shared by the fuzzing harnesses: a private installation in a temporary
// folder (drive C, the program's folder, the Windows folder) made once per
// process, silent answers to every question, and file helpers.
//
// Each harness defines LLVMFuzzerTestOneInput. Built with clang and
// -fsanitize=fuzzer it is a libFuzzer program; built with the corpus driver
// (FuzzCorpusMain.cpp) it replays the seed files of fuzz/corpus/<name>.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Modal.h"
#include "platform/WinPath.h"

namespace pallix::fuzz {

namespace fs = std::filesystem;

// Every question is answered as if closed, without a word on standard error.
class SilentModal : public ModalService {
public:
    ModalAnswer Ask(const ModalRequest& request) override { return ClosedAnswer(request); }
};

class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "pallix-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        for (const char* dir : {"POSInterface", "drive_c/out/Special Days", "drive_c/POSDataForXWC", "Windows",
                                "YRQ Pallix"})
            fs::create_directories(root_ / dir);
        ::setenv("PALLIX_DRIVES", ("C=" + (root_ / "drive_c").string()).c_str(), 1);
        ::setenv("PALLIX_WINDIR", (root_ / "Windows").string().c_str(), 1);
        OverrideProgramPathForTesting(root_ / "POSInterface" / "PCPallix");
        SetModalService(&modal_);
    }
    ~Sandbox() {
        SetModalService(nullptr);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path Program() const { return root_ / "POSInterface"; }
    fs::path DriveC() const { return root_ / "drive_c"; }

private:
    fs::path root_;
    SilentModal modal_;
};

// The one sandbox of the process (made on first use).
inline Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Remove(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace pallix::fuzz
