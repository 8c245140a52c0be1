#include "platform/ProgramTrust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/WinPath.h"

namespace pallix {

namespace {

// At most this many links are followed on the way to a program (the
// system's own limit).
constexpr int kMaxLinks = 40;

}  // namespace

std::string GroupText(gid_t gid)
{
    std::vector<char> buf(16384);
    group g {};
    group* found = nullptr;
    if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found)
        return std::string(found->gr_name);
    return std::to_string(gid);
}

namespace {

// Who besides the owner may change an entry with these modes; empty when
// nobody may.
std::string WritersBesideOwner(const struct stat& st)
{
    if (st.st_mode & S_IWOTH)
        return "all users";
    if (st.st_mode & S_IWGRP)
        return "its group " + GroupText(st.st_gid);
    return {};
}

std::vector<std::string> Components(const std::filesystem::path& path)
{
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path()) {
        std::string name = part.string();
        if (!name.empty() && name != ".")
            parts.push_back(std::move(name));
    }
    return parts;
}

}  // namespace

std::string UserText(uid_t uid)
{
    std::vector<char> buf(16384);
    passwd p {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &p, buf.data(), buf.size(), &found) == 0 && found)
        return "user " + std::string(found->pw_name) + " (" + std::to_string(uid) + ")";
    return "user " + std::to_string(uid);
}

std::vector<uid_t> SuiteProgramTrustees()
{
    std::vector<uid_t> trusted{0, ::geteuid()};
    struct stat st {};
    if (const auto self = ProgramPath(); !self.empty() && ::stat(self.c_str(), &st) == 0)
        trusted.push_back(st.st_uid);
    return trusted;
}

std::string OthersMayChange(const std::filesystem::path& program, const std::vector<uid_t>& trusted)
{
    const auto trustedUser = [&](uid_t uid) {
        return uid == 0 || std::find(trusted.begin(), trusted.end(), uid) != trusted.end();
    };
    std::error_code ec;
    const std::filesystem::path start = program.is_absolute() ? program : std::filesystem::absolute(program, ec);
    if (start.empty())
        return "its path " + program.string() + " cannot be made absolute";

    // The way is walked as the system walks it: each folder looked at
    // before the entry in it, each link followed from where it lies.
    std::filesystem::path current = "/";
    struct stat st {};
    if (::lstat("/", &st) != 0)
        return "its folder / cannot be looked at (" + std::string(std::strerror(errno)) + ")";
    if (!trustedUser(st.st_uid))
        return "its folder / belongs to " + UserText(st.st_uid);
    if (const std::string writers = WritersBesideOwner(st); !writers.empty() && !(st.st_mode & S_ISVTX))
        return "its folder / is writable by " + writers;

    const auto parts = Components(start);
    std::deque<std::string> rest(parts.begin(), parts.end());
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == "..") {
            // The folder above one looked at was looked at before it.
            current = current.parent_path();
            continue;
        }
        const std::filesystem::path next = current / name;
        if (::lstat(next.c_str(), &st) != 0)
            return next.string() + " cannot be looked at (" + std::strerror(errno) + ")";
        if (S_ISLNK(st.st_mode)) {
            if (!trustedUser(st.st_uid))
                return "the link " + next.string() + " on its way belongs to " + UserText(st.st_uid);
            if (++links > kMaxLinks)
                return "its way goes through more than " + std::to_string(kMaxLinks) + " links";
            const std::filesystem::path target = std::filesystem::read_symlink(next, ec);
            if (ec)
                return "the link " + next.string() + " cannot be read (" + ec.message() + ")";
            const auto targetParts = Components(target);
            rest.insert(rest.begin(), targetParts.begin(), targetParts.end());
            if (target.is_absolute())
                current = "/";
            continue;
        }
        const bool last = rest.empty();
        const std::string what = last ? "it" : "its folder " + next.string();
        if (!trustedUser(st.st_uid))
            return what + " belongs to " + UserText(st.st_uid);
        const std::string writers = WritersBesideOwner(st);
        if (last) {
            if (!writers.empty())
                return "it is writable by " + writers;
        } else {
            if (!S_ISDIR(st.st_mode))
                return next.string() + " is not a folder";
            // In a sticky folder only an entry's owner renames or removes
            // it: the entry below, a trusted user's, stays.
            if (!writers.empty() && !(st.st_mode & S_ISVTX))
                return what + " is writable by " + writers;
        }
        current = next;
    }
    return {};
}

}  // namespace pallix
