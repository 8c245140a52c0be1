/*
 * Keeps one batch run from colliding with another and carries what a run could not finish over to
 * the next. That state lives in small text notes in the working folder, each named after its
 * restaurant, with a tail that tells the kind of note. Sent and held notes pair file names with
 * digests from ContentDigest, so a file counts as the noted one only while its bytes still give
 * that digest. Tabs and line breaks separate the fields and are not escaped, so each writer and
 * its reader must change together.
 */
#include "batch/BatchWork.h"

#include "platform/FileSystem.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pallix::batch {

// `why` is left untouched when another run holds the lock, so a caller that tells the two failures
// apart must pass in an empty string. A lock this object already holds is given up first.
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
constexpr std::string_view kBuiltTail = ".built";  // <restaurant>.built
constexpr std::string_view kMarksTail = ".marks";  // <restaurant>.marks

// Something must stand before the tail, and a leading dot rules a name out: "0012.sent" is a note,
// ".sent" and ".0012.sent" are not.
bool IsNote(const std::string& name, std::string_view tail) {
    return name.size() > tail.size() && name.front() != '.' && name.ends_with(tail);
}
}  // namespace

void SweepWorkFolder(const std::filesystem::path& work) {
    // Anything but the notes of runs that ended early, of restaurants held
    // back and of copies built and not deleted is a leftover (the lock is
    // held: no other run writes here).
    std::error_code ec;
    // Collected first and removed after the walk, as deleting entries during it would leave open
    // what the iterator still visits.
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A new kind of note must be added to this test, or the next sweep deletes it.
        if (!IsNote(name, kNoteTail) && !IsNote(name, kHeldTail) && !IsNote(name, kBuiltTail) &&
            !IsNote(name, kMarksTail))
            leftovers.push_back(it->path());
    }
    for (const auto& path : leftovers) std::filesystem::remove_all(path, ec);
}

std::filesystem::path SentNotePath(const std::filesystem::path& work, const std::string& restaurant) {
    return work / (restaurant + std::string(kNoteTail));
}

std::filesystem::path BuiltNotePath(const std::filesystem::path& work, const std::string& restaurant) {
    return work / (restaurant + std::string(kBuiltTail));
}

std::filesystem::path MarksNotePath(const std::filesystem::path& work, const std::string& restaurant) {
    return work / (restaurant + std::string(kMarksTail));
}

std::vector<std::string> MarkedRestaurants(const std::filesystem::path& work) {
    std::vector<std::string> restaurants;
    // IsNote keeps out a bare ".marks", which would yield an empty restaurant name.
    for (const std::string& name : FindFiles(work, "*" + std::string(kMarksTail)))
        if (IsNote(name, kMarksTail)) restaurants.push_back(name.substr(0, name.size() - kMarksTail.size()));
    return restaurants;
}

std::filesystem::path HeldNotePath(const std::filesystem::path& work, const std::string& restaurant) {
    return work / (restaurant + std::string(kHeldTail));
}

// A held note: its first line tells why; each line after it names a file of
// the commit, "<digest or ->\t<path>".
bool WriteHeldNote(const std::filesystem::path& work, const std::string& restaurant, const std::string& why,
                   const std::vector<HeldFile>& placed) {
    // `why` must be a single line: ReadHeldNote takes the reason up to the first line break and
    // treats the rest as file lines.
    std::string text = why + "\n";
    // "-" can never equal a 16-digit digest, so a note with a file taken back is not released by
    // StandWhole.
    for (const HeldFile& f : placed) text += f.digest.value_or("-") + "\t" + f.file.string() + "\n";
    return WriteFileAtomic(HeldNotePath(work, restaurant), text);
}

namespace {

// Whether the files a held note names all stand as its commit placed them,
// and are on the disk. A note that names none (an older one) tells nothing.
bool StandWhole(std::string_view lines) {
    FileSystemSync sync;
    bool any = false;
    while (!lines.empty()) {
        // Both ends are clamped because the last line may lack its line break: find then gives
        // npos, and remove_prefix past the end is undefined.
        const std::size_t end = std::min(lines.find('\n'), lines.size());
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(std::min(end + 1, lines.size()));
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        const std::string file(line.substr(tab + 1));
        std::string bytes;
        if (!ReadFileBytes(file, bytes) || ContentDigest(bytes) != line.substr(0, tab)) return false;
        sync.Add(file);
        any = true;
    }
    // Matching contents are not enough: the files must also be synced before the caller deletes
    // the note that holds them back.
    return any && sync.Sync();
}

}  // namespace

std::optional<std::string> ReadHeldNote(const std::filesystem::path& work, const std::string& restaurant,
                                        bool releaseWhole) {
    const std::filesystem::path note = HeldNotePath(work, restaurant);
    std::string bytes;
    if (!ReadFileBytes(note, bytes)) {
        // A note that is there and cannot be read holds all the same.
        std::error_code ec;
        if (!std::filesystem::exists(note, ec) && !ec) return std::nullopt;
        return std::string("held back");
    }
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    if (releaseWhole && StandWhole(std::string_view(bytes).substr(std::min(end + 1, bytes.size())))) {
        DeleteFile(note);
        return std::nullopt;
    }
    // An empty note gives an empty reason, which still means held back: callers must test the
    // optional, not its text.
    return bytes.substr(0, std::min<std::size_t>(end, 512));
}

std::optional<std::string> DeleteOrWhyNot(const std::filesystem::path& file) {
    // Cleared so that an error left by an earlier call is not reported as the reason, and saved
    // below before the checks that follow can change it.
    errno = 0;
    if (DeleteFile(file)) return std::nullopt;
    const int error = errno;
    // A file that was already gone counts as deleted.
    if (!FileExists(file)) return std::nullopt;
    if (IsReadOnly(file)) return std::string("it is read-only");
    return std::string(error != 0 ? std::strerror(error) : "it cannot be deleted");
}

std::string ForRestaurant(std::string_view verb, const std::string& file, const std::string& folder) {
    return std::string(verb) + " " + file + " for Rest. No. " + folder;
}

std::string NotDeletedLine(const std::string& stamp, const std::string& file, const std::string& restaurant,
                           std::string_view why) {
    return stamp + " Not deleted    " + file + " for Rest. No. " + restaurant + ": " + std::string(why);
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

// Nothing means unreadable or malformed; an empty note gives an empty list instead.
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
        // A missing tab is passed on as npos, since npos + 1 wraps to 0 and the search would find
        // the first tab again.
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) return std::nullopt;  // not a note of ours
        // Older notes end with the digest.
        const std::size_t tab3 = line.find('\t', tab2 + 1);
        const std::size_t tab4 = tab3 == std::string::npos ? tab3 : line.find('\t', tab3 + 1);
        // For "A.PCP", tab, "B.pcp", tab, digest, the tabs are at 5 and 11: the remote name starts
        // at 6 and has 11 - 5 - 1 = 5 characters. Without a third tab the digest runs to the
        // line's end.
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
        // One file still left as sent keeps the whole note. An empty list satisfies none_of, so an
        // empty note is deleted too.
        if (std::none_of(listed->begin(), listed->end(), [&pcp](const SentFile& f) { return LeftAsSent(pcp, f); }))
            DeleteFile(note);
    }
}

std::string NotConfirmedText(const std::filesystem::path& file) {
    const int error = WriteNotConfirmed(file);
    if (error == 0) return {};
    return "put in place, but the disk did not confirm it (" + std::string(std::strerror(error)) + ")";
}

// Notes of earlier runs store this text, so changing the constants, the order of the steps or the
// width would make their files look changed: held restaurants would stay held and sent notes would
// look spent.
std::string ContentDigest(std::string_view bytes) {
    std::uint64_t hash = 1469598103934665603ULL;
    // Unsigned, so that bytes from 0x80 up are not sign-extended into the upper bits of the hash.
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    // 16 hex digits, padded with zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace pallix::batch
