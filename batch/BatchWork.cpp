#include "batch/BatchWork.h"

#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pallix::batch {

bool RunLock::Take(const std::filesystem::path& folder, std::string* why) {
    lock_.Release();
    const std::filesystem::path file = folder / "CmdLinePCPallix.lock";
    lock_ = pallix::RunLock::Take(file);
    if (!lock_.Held() && why && lock_.Failure() != LockFailure::Busy) *why = lock_.Why();
    return lock_.Held();
}

std::filesystem::path WorkFolder(const std::filesystem::path& programFolder) {
    const std::filesystem::path work = ResolveCase(programFolder / "BatchWork");
    CreateFolder(work);
    return work;
}

namespace {
constexpr std::string_view kNoteTail = ".sent";  // <restaurant>.sent
constexpr std::string_view kHeldTail = ".held";  // <restaurant>.held

bool IsNote(const std::string& name, std::string_view tail) {
    return name.size() > tail.size() && name.front() != '.' && name.ends_with(tail);
}
}  // namespace

void SweepWorkFolder(const std::filesystem::path& work) {
    // Anything but the notes of runs that ended early and the notes of
    // restaurants held back is a leftover (the
    // lock is held: no other run writes here).
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsNote(name, kNoteTail) && !IsNote(name, kHeldTail)) leftovers.push_back(it->path());
    }
    for (const auto& path : leftovers) std::filesystem::remove_all(path, ec);
}

std::filesystem::path SentNotePath(const std::filesystem::path& work, const std::string& restaurant) {
    return work / (restaurant + std::string(kNoteTail));
}

std::filesystem::path HeldNotePath(const std::filesystem::path& work, const std::string& restaurant) {
    return work / (restaurant + std::string(kHeldTail));
}

bool WriteHeldNote(const std::filesystem::path& work, const std::string& restaurant, const std::string& why) {
    return WriteFileAtomic(HeldNotePath(work, restaurant), why + "\n");
}

std::optional<std::string> ReadHeldNote(const std::filesystem::path& work, const std::string& restaurant) {
    const std::filesystem::path note = HeldNotePath(work, restaurant);
    std::string bytes;
    if (!ReadFileBytes(note, bytes)) {
        // A note that is there and cannot be read holds all the same.
        std::error_code ec;
        if (!std::filesystem::exists(note, ec) && !ec) return std::nullopt;
        return std::string("held back");
    }
    return bytes.substr(0, std::min<std::size_t>(bytes.find('\n'), 512));
}

bool LeftAsSent(const std::filesystem::path& pcp, const SentFile& file) {
    std::string bytes;
    return ReadFileBytes(pcp / file.local, bytes) && ContentDigest(bytes) == file.digest;
}

bool WriteSentNote(const std::filesystem::path& note, const std::vector<SentFile>& files) {
    std::string text;
    for (const SentFile& f : files)
        text += f.local + "\t" + f.remote + "\t" + f.digest + "\t" + f.stamp + "\t" + std::to_string(f.historyAt) + "\n";
    return WriteFileAtomic(note, text);
}

std::optional<std::vector<SentFile>> ReadSentNote(const std::filesystem::path& note) {
    std::string bytes;
    if (!ReadFileBytes(note, bytes)) return std::nullopt;
    std::vector<SentFile> files;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) return std::nullopt;  // not a note of ours
        // Older notes end with the digest.
        const std::size_t tab3 = line.find('\t', tab2 + 1);
        const std::size_t tab4 = tab3 == std::string::npos ? tab3 : line.find('\t', tab3 + 1);
        SentFile f{line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1),
                   line.substr(tab2 + 1, tab3 == std::string::npos ? tab3 : tab3 - tab2 - 1), {}, 0};
        if (tab4 != std::string::npos) {
            f.stamp = line.substr(tab3 + 1, tab4 - tab3 - 1);
            f.historyAt = std::strtoull(line.c_str() + tab4 + 1, nullptr, 10);
        }
        files.push_back(std::move(f));
    }
    return files;
}

void DropSpentNotes(const std::filesystem::path& work, const std::filesystem::path& posFolder) {
    for (const std::string& name : FindFiles(work, "*" + std::string(kNoteTail))) {
        const std::filesystem::path note = work / name;
        const auto listed = ReadSentNote(note);
        if (!listed) continue;  // the upload drops it
        const std::string restaurant = name.substr(0, name.size() - kNoteTail.size());
        const std::filesystem::path pcp = ResolveCase(posFolder / restaurant / "PCP");
        if (std::none_of(listed->begin(), listed->end(), [&pcp](const SentFile& f) { return LeftAsSent(pcp, f); }))
            DeleteFile(note);
    }
}

std::string NotConfirmedText(const std::filesystem::path& file) {
    const int error = WriteNotConfirmed(file);
    if (error == 0) return {};
    return "put in place, but the disk did not confirm it (" + std::string(std::strerror(error)) + ")";
}

std::string ContentDigest(std::string_view bytes) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace pallix::batch
