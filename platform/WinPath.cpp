/*
 * Translates paths between Windows and Linux form and finds the folders of the running program.
 * FromWindowsPath chooses a root by the form of the path, folds the rest below it and ends in
 * ResolveCase, which swaps in existing names that differ only in case. ToWindowsPath goes back by
 * choosing the mapped drive folder that fits the path most deeply. Drive mappings are read from
 * the environment on every call and not cached. The default drive C depends on ProgramFolder,
 * which in turn rests on ProgramPath and the data link.
 */
#include "platform/WinPath.h"

#include "platform/CodePage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace pallix {

namespace {

// Guards g_programOverride; ProgramPath copies the path while holding it, so a change from another
// thread is not seen half done.
std::mutex g_programMutex;
fs::path g_programOverride;

// Folds ASCII only and ignores the locale, so the bytes of a multi-byte UTF-8 character are never
// altered.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// The folder named by an environment value: a Linux path, or a Windows path
// when it carries a drive letter or backslashes.
fs::path EnvFolder(const std::string& value) {
    // The two kinds must be told apart here: FromWindowsPath would place a Linux path that lies on
    // no mapped drive under drive C.
    if (value.find('\\') != std::string::npos || (value.size() >= 2 && IsLetter(value[0]) && value[1] == ':'))
        return FromWindowsPath(value);
    return fs::path(value).lexically_normal();
}

// The Windows form of a Linux path that lies on no drive: "\\?\unix\srv\a"
// stands for "/srv/a". The extended-length prefix keeps it an absolute
// Windows path, so a folder written to a settings file and a relative name
// appended to it ("Data\InBox\") come back to the same Linux folder.
constexpr std::string_view kUnixPrefix = "//?/unix";

// The Linux path of a path in the form above (slashes already forward), or
// nothing for any other form.
std::optional<std::string> UnixPart(const std::string& s) {
    if (s.size() < kUnixPrefix.size()) return std::nullopt;
    const std::string_view head(s.data(), kUnixPrefix.size());
    if (head.substr(0, 4) != kUnixPrefix.substr(0, 4) || !NamesEqual(head.substr(4), kUnixPrefix.substr(4)))
        return std::nullopt;
    // The prefix has to end at a component boundary: "//?/unix/srv" is accepted, "//?/unixsrv" is
    // not.
    if (s.size() > kUnixPrefix.size() && s[kUnixPrefix.size()] != '/') return std::nullopt;
    // The slash after the prefix is kept, so "//?/unix/srv/a" gives "/srv/a". The bare prefix
    // gives an empty text, which FromWindowsPath turns into "/".
    return s.substr(kUnixPrefix.size());
}

// A lone "/" is kept. Without the stripping, parent_path() of "/a/b/" would give "/a/b" instead of
// "/a".
fs::path StripTrailingSeparator(fs::path p) {
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

// Works on the text alone: no link is followed and the path need not exist.
fs::path Normalized(const fs::path& p) {
    if (p.empty()) return p;
    return StripTrailingSeparator(p.lexically_normal());
}

// A path below a drive's root with "." and ".." folded; ".." at the root
// stays at the root, as on Windows.
fs::path BelowRoot(const std::string& rest) {
    fs::path kept;
    // lexically_normal folds inner ".." but keeps leading ones of a relative path:
    // "../../a/b/../c" becomes "../../a/c", and the loop then drops the two leading steps, leaving
    // "a/c".
    for (const fs::path& part : fs::path(rest).lexically_normal()) {
        // Skipping "/" keeps the result relative. Callers append it to a drive folder, and
        // appending an absolute path would replace that folder.
        if (part.empty() || part == "." || part == "/") continue;
        if (part == "..") {
            if (!kept.empty()) kept = kept.parent_path();
            continue;
        }
        kept /= part;
    }
    return kept;
}

// Every mapped drive: letter and folder (drive C always included).
std::vector<std::pair<char, fs::path>> MappedDrives() {
    std::vector<std::pair<char, fs::path>> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Normalized so that RelativeInside compares components written the same way.
        if (auto folder = DriveFolder(letter)) drives.emplace_back(letter, Normalized(*folder));
    }
    return drives;
}

// `path` relative to `folder` when it lies inside it (or is it), component-wise.
std::optional<fs::path> RelativeInside(const fs::path& path, const fs::path& folder) {
    // An empty folder has no components to differ and would otherwise match every path.
    if (folder.empty()) return std::nullopt;
    auto pi = path.begin();
    for (auto fi = folder.begin(); fi != folder.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // trailing separator
        // Whole components are compared, so "/srv/cd" does not count as inside "/srv/c". A path
        // equal to the folder gives an empty rest, which is still a match.
        if (pi == path.end() || *pi != *fi) return std::nullopt;
    }
    fs::path rest;
    for (; pi != path.end(); ++pi) {
        if (!pi->empty()) rest /= *pi;
    }
    return rest;
}

}  // namespace

std::optional<std::string> GetEnv(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty comes back as an empty string, not as nothing; callers that
    // care must test for both.
    if (!v) return std::nullopt;
    return std::string(v);
}

std::optional<fs::path> DriveFolder(char letter) {
    if (!IsLetter(letter)) return std::nullopt;
    letter = Upper(letter);
    if (auto drives = GetEnv("PALLIX_DRIVES")) {
        std::string_view list = *drives;
        while (!list.empty()) {
            std::size_t semi = list.find(';');
            // Without a further semicolon, find gives npos and substr takes all that is left, so
            // the last item needs no terminator.
            std::string item = Trim(list.substr(0, semi));
            list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
            std::size_t eq = item.find('=');
            if (eq == std::string::npos) continue;
            std::string name = Trim(std::string_view(item).substr(0, eq));
            std::string folder = Trim(std::string_view(item).substr(eq + 1));
            // Accepts "D=/mnt/d" and "D:=/mnt/d" alike.
            if (!name.empty() && name.back() == ':') name.pop_back();
            // The first usable entry for a letter wins. An entry with an empty folder is passed
            // over, so "C=" alone leads to the default below.
            if (name.size() != 1 || Upper(name[0]) != letter || folder.empty()) continue;
            return fs::path(folder).lexically_normal();
        }
    }
    if (letter != 'C') return std::nullopt;
    // Drive C not named by PALLIX_DRIVES: "drive_c" beside the installation
    // root, the root being the parent of the program's folder (POSInterface).
    fs::path root = ProgramFolder().parent_path();
    // With the program in "/opt/suite/pos" and no data link, root is "/opt/suite" and drive C is
    // "/opt/drive_c". Drive C therefore always has a folder, which the unchecked dereferences of
    // DriveFolder('C') in this file rely on.
    return root.parent_path() / "drive_c";
}

fs::path FromWindowsPath(std::string_view winPath, const fs::path& base) {
    std::string s(winPath);
    std::replace(s.begin(), s.end(), '\\', '/');
    fs::path result;
    // Tested before the branch for a leading slash, because this form starts with slashes too and
    // would end up under drive C.
    if (const auto onLinux = UnixPart(s)) {
        result = fs::path("/") / BelowRoot(*onLinux);
    } else if (s.size() >= 2 && IsLetter(s[0]) && s[1] == ':') {
        char letter = Upper(s[0]);
        // The slashes after the colon are optional: "C:a" and "C:\a" lead to the same place.
        std::string rest = s.substr(2);
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        if (auto folder = DriveFolder(letter)) {
            result = *folder / BelowRoot(rest);
        } else {
            result = fs::path(std::string("/nonexistent-drive-") + letter) / BelowRoot(rest);
        }
    } else if (!s.empty() && s.front() == '/') {
        // Already a Linux path under a mapped drive folder: kept.
        fs::path asIs = Normalized(fs::path(s));
        for (const auto& [letter, folder] : MappedDrives()) {
            (void)letter;
            // Lets a path that was already converted pass through again. With C mapped to
            // "/srv/c", "/srv/c/out" would otherwise become "/srv/c/srv/c/out".
            if (RelativeInside(asIs, folder)) return ResolveCase(asIs);
        }
        std::string rest = s;
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        auto folder = DriveFolder('C');
        result = *folder / BelowRoot(rest);
    } else {
        fs::path from = base;
        if (from.empty()) {
            std::error_code ec;
            from = fs::current_path(ec);
        }
        result = from / s;
    }
    // Normalizing first means that ResolveCase gets no trailing separator and therefore returns
    // none.
    return ResolveCase(Normalized(result));
}

fs::path FromAnsiWindowsPath(std::string_view ansiPath, const fs::path& base) {
    return FromWindowsPath(AnsiToUtf8(ansiPath), base);
}

std::string ToWindowsPath(const fs::path& path) {
    if (path.empty()) return {};
    std::string written = path.string();
    // Noted before Normalized drops the separator, so that each form below can end the way the
    // caller wrote it.
    bool trailing = written.size() > 1 && written.back() == '/';
    fs::path p = Normalized(path);
    auto backslashed = [](std::string s) {
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    };
    if (p.is_absolute()) {
        std::optional<std::pair<char, fs::path>> best;
        std::size_t bestLen = 0;
        for (const auto& [letter, folder] : MappedDrives()) {
            auto rel = RelativeInside(p, folder);
            if (!rel) continue;
            std::size_t len = std::distance(folder.begin(), folder.end());
            // The deepest folder wins: with C at "/srv/c" and D at "/srv/c/data", "/srv/c/data/x"
            // becomes "D:\x", not "C:\data\x". When two drives share a folder, the earlier letter
            // stays, since the lengths are equal.
            if (!best || len > bestLen) {
                best = std::make_pair(letter, *rel);
                bestLen = len;
            }
        }
        if (best) {
            std::string out = std::string(1, best->first) + ":\\" + backslashed(best->second.string());
            // A drive's own folder has an empty rest and gives "C:\", which already ends in a
            // backslash and must not get a second one.
            if (trailing && out.back() != '\\') out += '\\';
            return out;
        }
        // On no drive: the Linux path behind the prefix that names it.
        std::string out = "\\\\?\\unix" + backslashed(p.string());
        if (trailing && out.back() != '\\') out += '\\';
        return out;
    }
    std::string out = backslashed(p.string());
    if (trailing && !out.empty() && out.back() != '\\') out += '\\';
    return out;
}

std::u16string WindowsPathText(const fs::path& path) { return Utf8ToWide(ToWindowsPath(path)); }

fs::path JoinWindows(const fs::path& folder, std::string_view relative) {
    // The folder serves as the base only, so an absolute name such as "C:\out" ignores it.
    return FromWindowsPath(relative, folder);
}

fs::path WindowsFolder() {
    // An empty PALLIX_WINDIR counts as unset.
    if (auto dir = GetEnv("PALLIX_WINDIR"); dir && !dir->empty()) return ResolveCase(EnvFolder(*dir));
    return ResolveCase(*DriveFolder('C') / "Windows");
}

void OverrideProgramPathForTesting(const fs::path& path) {
    std::lock_guard lock(g_programMutex);
    g_programOverride = path;
}

fs::path ProgramPath() {
    {
        std::lock_guard lock(g_programMutex);
        if (!g_programOverride.empty()) return g_programOverride;
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    fs::path real = fs::canonical(exe, ec);
    // canonical fails when the program's file has been removed or renamed since the start; the
    // path as read from the link is then used.
    return ec ? exe : real;
}

fs::path ProgramFilesFolder() { return ProgramPath().parent_path(); }

fs::path DataFolderOf(const fs::path& programs) {
    if (programs.empty()) return programs;
    const fs::path link = programs / kDataLink;
    struct stat linkStat {};
    // lstat looks at the entry itself, where stat would follow it. A plain file or folder of that
    // name is not a data link and changes nothing.
    if (::lstat(link.c_str(), &linkStat) != 0 || !S_ISLNK(linkStat.st_mode)) return programs;
    struct stat folderStat {};
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    // The order matters: folderStat is filled by the stat call before its mode and owner are read.
    // A folder with mode 0755 passes and one with 0775 does not, because those who can write to
    // the folder could replace the link whoever owns it.
    const bool trusted = ::stat(programs.c_str(), &folderStat) == 0 &&
                         (folderStat.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                         (linkStat.st_uid == 0 || linkStat.st_uid == folderStat.st_uid);
    if (!trusted || ec || target.empty()) {
        // Said once: every file of the program is looked for here.
        static std::once_flag told;
        // ProgramName goes through ProgramPath and does not lead back here. Calling ProgramFolder
        // inside this block could enter the same once_flag again and hang.
        std::call_once(told, [&] {
            std::fprintf(stderr,
                         "%s: the link %s is not followed (%s): the program's settings and data are in its own folder\n",
                         ProgramName().c_str(), link.c_str(),
                         trusted ? "it cannot be read"
                                 : "others than the folder's owner may change it or the folder");
        });
        return programs;
    }
    // A relative target counts from the folder that holds the link, as the system resolves it, not
    // from the current folder.
    const fs::path folder = target.is_absolute() ? target : programs / target;
    const fs::path real = fs::canonical(folder, ec);
    // The target may not exist yet; its path is then returned with the dots folded, so the data
    // folder stays the one the link names.
    return ec ? Normalized(folder) : real;
}

fs::path ProgramFolder() { return DataFolderOf(ProgramFilesFolder()); }

namespace {

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Compares the actual folders, so two spellings or a path through a link match. It gives false
    // on an error such as a missing folder, and the text then decides.
    if (fs::equivalent(a, b, ec)) return true;
    return Normalized(a) == Normalized(b);
}

}  // namespace

fs::path ProgramFilesFolderOf(const fs::path& folder) {
    const fs::path programs = ProgramFilesFolder();
    const fs::path data = DataFolderOf(programs);
    if (data == programs || folder.empty()) return folder;
    // Must come before the sibling test: the data folder is also a child of its own parent, but
    // its name may differ from that of the program folder.
    if (SameFolder(folder, data)) return programs;
    const fs::path trimmed = Normalized(folder);
    // With programs in "/opt/suite/pos" and data in "/srv/data/pos", "/srv/data/tools" becomes
    // "/opt/suite/tools".
    if (SameFolder(trimmed.parent_path(), data.parent_path()))
        return ResolveCase(programs.parent_path() / trimmed.filename());
    return folder;
}

std::string ProgramName() { return ProgramPath().stem().string(); }

fs::path SiblingFolder(std::string_view name) {
    // Starts from ProgramFolder, so with a data link the sibling is sought beside the data folder,
    // not beside the programs.
    return ResolveCase(ProgramFolder().parent_path() / std::string(name));
}

fs::path ResolveCase(const fs::path& path) {
    if (path.empty()) return path;
    std::error_code ec;
    // The usual case ends here without listing a folder. The link itself is checked, so a link
    // whose target is missing still counts as existing.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec) return path;

    fs::path built = path.has_root_path() ? path.root_path() : fs::path();
    bool lookup = true;  // the folder built so far exists
    for (const fs::path& part : path.relative_path()) {
        std::string name = part.string();
        if (!lookup || name.empty() || name == "." || name == "..") {
            built /= part;
            if (lookup && !name.empty()) {
                std::error_code e2;
                lookup = fs::is_directory(built.empty() ? fs::path(".") : built, e2);
            }
            continue;
        }
        fs::path exact = built / part;
        std::error_code e2;
        // The exact spelling wins in each folder, even if another entry differs from it only in
        // case.
        if (fs::symlink_status(exact, e2).type() != fs::file_type::not_found && !e2) {
            built = exact;
            continue;
        }
        std::string found;
        fs::path dir = built.empty() ? fs::path(".") : built;
        std::error_code e3;
        for (fs::directory_iterator it(dir, e3), end; !e3 && it != end; it.increment(e3)) {
            std::string entry = it->path().filename().string();
            if (!NamesEqual(entry, name)) continue;
            // Directory entries come in no fixed order, so ties are settled by byte value: of
            // "Data" and "DATA" the result is "DATA" on every run.
            if (found.empty() || NameLess(entry, found) || (!NameLess(found, entry) && entry < found)) found = entry;
        }
        if (found.empty()) {
            built = exact;
            // Nothing can exist below a missing component, so the rest is appended as written
            // without further searches.
            lookup = false;
        } else {
            built /= found;
        }
    }
    // Keep a trailing separator as written.
    std::string written = path.string();
    if (written.size() > 1 && written.back() == '/') {
        std::string out = built.string();
        if (out.empty() || out.back() != '/') out += '/';
        return fs::path(out);
    }
    return built;
}

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

bool NameLess(std::string_view a, std::string_view b) {
    // Upper-case folding, as NTFS orders names ('_' after the letters).
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so UTF-8 bytes above 127 sort after ASCII whether char is
        // signed or not.
        auto ca = static_cast<unsigned char>(Upper(a[i]));
        auto cb = static_cast<unsigned char>(Upper(b[i]));
        if (ca != cb) return ca < cb;
    }
    // A name sorts before its own extensions, "Data" before "Data1". Neither of two names is less
    // exactly when NamesEqual holds, which makes them one key under NameOrder.
    return a.size() < b.size();
}

}  // namespace pallix
