#pragma once
// What the tests of locks between programs look at.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pallix::testutil {

// Whether a program waits for the lock of `lockFile` (a "->" line of
// /proc/locks names the waiter).
inline bool SomeoneWaitsFor(const std::filesystem::path& lockFile) {
    struct stat st {};
    if (::stat(lockFile.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
    }
    return false;
}

}  // namespace pallix::testutil
