/*
 * RunFormatMigrate finds the program folder through QMK.ini, reads the language from PCPallix.ini
 * there and passes both to MigrateFolder. That renames the ignore and labour files first, then
 * rewrites the format file through RewriteHeaders. The file names come from one table indexed by
 * language, whose row 0 doubles as the set of standard names. Nothing is kept between calls, and a
 * step that cannot go on simply returns.
 */
#include "migrate/FormatMigrate.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"

#include <array>

namespace pallix::migrate {

namespace {

// Names as the older installations wrote them (code page bytes: E1 is a
// with acute, E9 e with acute).
constexpr std::array<LanguageFileNames, kLanguageNameCount> kNames{{
    {"KPFormat.txt", "Ignore.txt", "LaborCfg.txt"},
    {"KPFormat.txt", "Ignorar.txt", "LaborCfg.txt"},
    {"KPFormat.txt", "Ignorieren.txt", "LaborCfg.txt"},
    {"FormatKP.txt", "Ign..txt", "LaborCfg.txt"},
    {"KP-indeling.txt", "Negeren.txt", "LaborCfg.txt"},
    {"KPFormat.txt", "Ignorer.txt", "LaborCfg.txt"},
    {"KPFormat.txt", "Ignoruj.txt", "LaborCfg.txt"},
    {"Form. KP.txt", "Ignora.txt", "LaborCfg.txt"},
    {"Format KP.txt", "Ignorare.txt", "LaborCfg.txt"},
    {"KPFormat.txt", "Ignorar.txt", "LaborCfg.txt"},
    {"KPFormat.txt", "Ignorar.txt", "LaborCfg.txt"},
    {"KP form\xE1tum.txt", "Melloz\xE9s.txt", "LaborCfg.txt"},
    {"KPFormat.txt", "Ignore.txt", "LaborCfg.txt"},
    {"KP-format.txt", "Ignorer.txt", "LaborCfg.txt"},
    {"KPformat.txt", "Ignorera.txt", "LaborCfg.txt"},
    {"Form\xE1tKP.txt", "Preskocit.txt", ""},
}};

// Used by position, not by meaning: the first bracketed line gets the first entry, so the order
// here must be the section order of the format file.
constexpr std::array<std::string_view, 3> kStandardHeaders{
    "[PRODUCT MIX AND SALES]", "[HALF HOUR SALES]", "[WARMER FORMAT]"};

constexpr const char* kDefaultMainFolder = "C:\\Program Files\\QMK\\POSInterface";
constexpr std::size_t kMaxFolderChars = 259;

// A file of the folder named in 8-bit text.
fs::path FileIn(const fs::path& folder, const char* ansiName) {
    // The table holds code page bytes, so a name such as the one with E1 must become UTF-8 before
    // it is joined to the path.
    return ResolveCase(folder / AnsiToUtf8(ansiName));
}

// Reads the whole file and drops the bytes, so a file that exists but cannot be opened counts as
// absent.
bool Readable(const fs::path& path) {
    std::string ignored;
    return FileExists(path) && ReadFileBytes(path, ignored);
}

// Moves a language-named file onto its standard name, replacing it.
void MoveToStandard(const fs::path& folder, const char* languageName, const char* standardName) {
    // An empty name joined to the folder would give the folder itself, as with the labour entry of
    // language 15.
    if (languageName[0] == '\0') return;
    const fs::path from = FileIn(folder, languageName);
    const fs::path to = FileIn(folder, standardName);
    // Equal paths are common, since most rows share LaborCfg.txt. An unreadable source leaves the
    // file under the standard name untouched.
    if (!Readable(from) || from == to) return;
    MoveFile(from, to, /*replace=*/true);
}

}  // namespace

const LanguageFileNames& FileNamesFor(int language) {
    if (language < 0 || language >= kLanguageNameCount) return kNames[0];
    return kNames[static_cast<std::size_t>(language)];
}

namespace {

// One loop serves both 8-bit text and UTF-16 units.
template <typename Ch>
std::basic_string<Ch> RewriteHeaderLines(std::basic_string_view<Ch> text) {
    using View = std::basic_string_view<Ch>;
    std::basic_string<Ch> out;
    out.reserve(text.size() + 64);
    std::size_t headersReplaced = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(Ch('\n'), pos);
        // For "[A]", CR, LF, "x" the first line ends at index 4 and the next starts at 5; "x" has
        // no LF, runs to the end and still gets CR LF.
        View line = text.substr(pos, end == View::npos ? View::npos : end - pos);
        pos = end == View::npos ? text.size() : end + 1;
        // Text mode reading: a CR before the LF belongs to the line end.
        if (end != View::npos && !line.empty() && line.back() == Ch('\r')) line.remove_suffix(1);
        // Only a bracket in the first column counts, and the old section name is not looked at. A
        // fourth such line is copied as it is.
        if (!line.empty() && line.front() == Ch('[') && headersReplaced < kStandardHeaders.size()) {
            const std::string_view header = kStandardHeaders[headersReplaced++];
            // Copied character by character because the headers are 8-bit while Ch may be wider;
            // they are plain ASCII, so each widens to one unit.
            out.append(header.begin(), header.end());
        } else {
            out.append(line);
        }
        out.push_back(Ch('\r'));
        out.push_back(Ch('\n'));
    }
    return out;
}

}  // namespace

std::string RewriteHeaders(std::string_view text) {
    // UTF-16 has to be decoded first: single-byte CR and LF put between its two-byte units would
    // shift everything after them.
    if (HasUtf16LeBom(text)) {
        const std::u16string wide = DecodeUtf16Le(text);
        return EncodeUtf16Le(RewriteHeaderLines(std::u16string_view(wide)), true);
    }
    return RewriteHeaderLines(text);
}

void MigrateFolder(const fs::path& folder, int language) {
    const LanguageFileNames& names = FileNamesFor(language);
    const LanguageFileNames& standard = kNames[0];

    // Language 0 has nothing to rename. A number above 15 gets row 0, so both moves find equal
    // paths and do nothing.
    if (language > 0) {
        MoveToStandard(folder, names.ignore, standard.ignore);
        MoveToStandard(folder, names.labour, standard.labour);
    }

    // The format file: the language's own name first, else the standard one.
    fs::path source = FileIn(folder, names.format);
    // When both files are readable the language's own one wins, and its text later replaces the
    // standard file.
    if (!Readable(source)) {
        source = FileIn(folder, standard.format);
        if (!Readable(source)) return;
    }
    std::string text;
    if (!ReadFileBytes(source, text)) return;

    // The backup is a copy, and the new file replaces the old one in one
    // step, so a failed write leaves the original where it was.
    const fs::path target = FileIn(folder, standard.format);
    const fs::path backup = ResolveCase(folder / (AnsiToUtf8(standard.format) + ".bak"));
    if (!WriteFileAtomic(backup, text)) return;
    if (!WriteFileAtomic(target, RewriteHeaders(text))) return;
    // Comes last, once backup and target are both written. If the source already had the standard
    // name, deleting it would remove the file just written.
    if (source != target) DeleteFile(source);
}

void RunFormatMigrate() {
    const fs::path windows = WindowsFolder();
    if (windows.empty()) return;

    IniFile qmk(ResolveCase(windows / "QMK.ini"));
    std::string folderText = qmk.ReadString("EXE Paths", "PCPallix", kDefaultMainFolder);
    if (folderText.size() > kMaxFolderChars) folderText.resize(kMaxFolderChars);
    // The cut comes before the separator is added, so 300 characters become 259 plus the
    // backslash.
    if (folderText.empty() || folderText.back() != '\\') folderText.push_back('\\');

    const fs::path folder = FromAnsiWindowsPath(folderText);
    RemoveStaleTemporaryFiles(folder);
    IniFile settings(ResolveCase(folder / "PCPallix.ini"));
    MigrateFolder(folder, ReadLanguageSetting(settings));
}

}  // namespace pallix::migrate
