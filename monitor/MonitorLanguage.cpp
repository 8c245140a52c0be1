/*
 * Works out which language to use, reads its texts from a library file and keeps the main window
 * in proportion for it. A locale name becomes a Windows language identifier, and an identifier
 * becomes an index, which selects the library's file name and the window's shape. A library is
 * parsed once into maps keyed by lower-case section and key. Text lookups then go through the
 * shared Resources object, which asks the library in use first and the built-in English second.
 */
#include "monitor/MonitorLanguage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/CodePage.h"

namespace pallix::yrq {

namespace {

// The position is the language index, so the order must agree with IndexOfLanguageId. Indexes 0
// and 1 have no suffix and therefore no library: they stand for the program's own texts.
constexpr const char* kSuffixes[kLanguageCount + 1] = {
    "",      "",      "es_us", "de",    "fr_ca", "nl_nl",  "ja_jp",  "sv_se", "no_no", "ru_ru",
    "ko_kr", "zh_cht", "zh_chs", "da_dk", "bg_bg", "it_it", "pt_pt", "sk_sk", "tk_tk", "th_th",
    "pt_br", "cs_cz", "hu_hu", "pl_pl", "ro_ro", "fr_ch", "sl_si", "fi_fi", "he_il",
};

// Pairs a code with a primary language number. The code is a language in kPrimaries but a country
// in kMainCountry.
struct LanguageCode {
    const char* code;
    uint16_t primary;
};

// Where two codes share a number, the first is the one LocaleNameOfLanguageId returns: "he" before
// "iw", and "nb" before "nn" and "no". Reading a locale accepts all of them.
constexpr LanguageCode kPrimaries[] = {
    {"bg", 0x02}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"en", 0x09},
    {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"iw", 0x0D}, {"hu", 0x0E},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"sk", 0x1B},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"sl", 0x24},
};

struct Sublanguage {
    uint16_t primary;
    const char* country;
    uint16_t sub;
};

// Countries whose sublanguage is not 1 (the language's main country).
constexpr Sublanguage kSublanguages[] = {
    {0x04, "TW", 1}, {0x04, "CN", 2}, {0x04, "HK", 3}, {0x04, "SG", 4}, {0x04, "MO", 5},
    {0x07, "CH", 2}, {0x07, "AT", 3}, {0x07, "LU", 4}, {0x07, "LI", 5},
    {0x09, "GB", 2}, {0x09, "AU", 3}, {0x09, "CA", 4}, {0x09, "NZ", 5}, {0x09, "IE", 6},
    {0x0A, "MX", 2}, {0x0A, "US", 0x15},
    {0x0C, "BE", 2}, {0x0C, "CA", 3}, {0x0C, "CH", 4}, {0x0C, "LU", 5}, {0x0C, "MC", 6},
    {0x10, "CH", 2}, {0x13, "BE", 2}, {0x16, "BR", 1}, {0x16, "PT", 2}, {0x1D, "FI", 2},
};

// Works on bytes before the conversion, which is sound because a backslash byte cannot occur
// inside a longer UTF-8 sequence. Taking both characters of a pair at once lets a doubled
// backslash followed by n come out as a backslash and an n, not a line break. Unknown escapes and
// a backslash at the very end stay as written.
std::u16string Unescape(const std::string& raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char c = raw[i + 1];
            if (c == 'n' || c == 't' || c == '\\') {
                out += c == 'n' ? '\n' : c == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return Utf8ToWide(out);
}

// Removes blanks and tabs only; a string of nothing else gives an empty one.
std::string Trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

std::string LanguageSuffix(int index)
{
    return index >= 2 && index <= kLanguageCount ? kSuffixes[index] : "";
}

// Index 3 gives "YRQde.dll".
std::string LibraryNameOf(int index)
{
    const std::string suffix = LanguageSuffix(index);
    return suffix.empty() ? std::string() : "YRQ" + suffix + ".dll";
}

// A variable that is set but empty is passed over like a missing one.
std::string UserLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

// The identifier holds the primary language in its low ten bits and the sublanguage above them.
// "es_US" gives 0x15 << 10 | 0x0A, which is 0x540A.
uint16_t LanguageIdOfLocale(const std::string& locale)
{
    // language[_COUNTRY][.codeset][@modifier]
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    const auto sep = name.find_first_of("_-");
    const std::string language = AsciiLower(name.substr(0, sep));
    std::string country = sep == std::string::npos ? std::string() : name.substr(sep + 1);
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char may hold.
    std::transform(country.begin(), country.end(), country.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    uint16_t primary = 0;
    for (const LanguageCode& l : kPrimaries) {
        if (language == l.code)
            primary = l.primary;
    }
    if (primary == 0)
        return 0x0409;
    uint16_t sub = 1;
    // A bare "zh" is treated like "zh_CN".
    if (primary == 0x04 && country.empty())
        sub = 2;
    // A country missing from the table leaves sublanguage 1, so an unknown German-speaking country
    // still gives 0x0407.
    for (const Sublanguage& s : kSublanguages) {
        if (s.primary == primary && country == s.country)
            sub = s.sub;
    }
    return static_cast<uint16_t>((sub << 10) | primary);
}

// Reverse of LanguageIdOfLocale. A sublanguage found in neither table gives the language alone:
// 0x2009 is sublanguage 8 of English and returns "en".
std::string LocaleNameOfLanguageId(uint16_t id)
{
    const uint16_t primary = id & 0xFF;
    const uint16_t sub = id >> 10;
    // Main countries of sublanguage 1.
    static constexpr LanguageCode kMainCountry[] = {
        {"BG", 0x02}, {"TW", 0x04}, {"CZ", 0x05}, {"DK", 0x06}, {"DE", 0x07}, {"US", 0x09},
        {"ES", 0x0A}, {"FI", 0x0B}, {"FR", 0x0C}, {"IL", 0x0D}, {"HU", 0x0E}, {"IT", 0x10},
        {"JP", 0x11}, {"KR", 0x12}, {"NL", 0x13}, {"NO", 0x14}, {"PL", 0x15}, {"BR", 0x16},
        {"RO", 0x18}, {"RU", 0x19}, {"SK", 0x1B}, {"SE", 0x1D}, {"TH", 0x1E}, {"TR", 0x1F},
        {"SI", 0x24},
    };
    const char* language = nullptr;
    for (const LanguageCode& l : kPrimaries) {
        if (l.primary == primary && language == nullptr)
            language = l.code;
    }
    if (language == nullptr)
        return {};
    std::string country;
    if (sub == 1) {
        for (const LanguageCode& c : kMainCountry) {
            if (c.primary == primary)
                country = c.code;
        }
    }
    for (const Sublanguage& s : kSublanguages) {
        if (s.primary == primary && s.sub == sub)
            country = s.country;
    }
    return country.empty() ? std::string(language) : std::string(language) + "_" + country;
}

// Only Chinese, French and Portuguese have separate libraries by region, so the sublanguage is
// looked at just for them; Swiss German 0x0807 gives 3 like 0x0407. French 0x0C0C has sublanguage
// 3 and gives 4, while 0x040C falls to `other`. The numbers returned are positions in kSuffixes.
int IndexOfLanguageId(uint16_t id, bool forDefault)
{
    const int primary = id & 0xFF;
    const int sub = id >> 10;
    const int other = forDefault ? 0 : 1;
    switch (primary) {
    case 0x02: return 14;
    case 0x04: return sub == 2 ? 12 : sub == 1 ? 11 : other;
    case 0x05: return 21;
    case 0x06: return 13;
    case 0x07: return 3;
    case 0x0A: return 2;
    case 0x0B: return 27;
    case 0x0C: return sub == 3 ? 4 : sub == 4 ? 25 : other;
    case 0x0D: return 28;
    case 0x0E: return 22;
    case 0x10: return 15;
    case 0x11: return 6;
    case 0x12: return 10;
    case 0x13: return 5;
    case 0x14: return 8;
    case 0x15: return 23;
    case 0x16: return sub == 2 ? 16 : sub == 1 ? 20 : other;
    case 0x18: return 24;
    case 0x19: return 9;
    case 0x1B: return 17;
    case 0x1D: return 7;
    case 0x1E: return 19;
    case 0x1F: return 18;
    case 0x24: return 26;
    default: return 1;
    }
}

// One pass over the lines, with `section` carried from header to header. Lines that fit no form
// are skipped, sections of the same name merge and a repeated key replaces the earlier one. A
// readable file without any texts still gives a library, just an empty one.
std::optional<ResourceLibrary> ResourceLibrary::Load(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    ResourceLibrary lib;
    std::string line;
    std::string section;
    bool first = true;
    while (std::getline(in, line)) {
        // Left in place, the byte order mark would keep a header on the first line from being
        // recognised.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first = false;
        // The file is opened as binary, so the carriage return of a Windows line ending is still
        // there.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The trimmed copy serves to recognise the line. The value is cut from the untrimmed line,
        // because trailing blanks can be part of a text.
        const std::string t = Trimmed(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        // A lone bracket cannot pass both tests, so the length is at least two and the subtraction
        // cannot wrap.
        if (t.front() == '[' && t.back() == ']') {
            section = AsciiLower(Trimmed(t.substr(1, t.size() - 2)));
            continue;
        }
        // The first equals sign divides the line; later ones belong to the value.
        const auto eq = line.find('=');
        if (eq == std::string::npos || section.empty())
            continue;
        const std::string key = Trimmed(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        if (!value.empty() && value[0] == ' ')
            value.erase(0, 1);  // "key = value"; later blanks belong to the text
        // Keys are stored in lower case, so a lookup by name has to lower its key too, as MenuText
        // does. Numeric keys need no such step.
        lib.sections_[section][AsciiLower(key)] = Unescape(value);
        // Accelerators are also stored the other way round, since they are looked up by key text:
        // 32790=Ctrl+R becomes "Ctrl+R" to 32790. The check on `end` admits only keys that are
        // numbers throughout. Key texts keep their letter case.
        if (section == "accelerators") {
            char* end = nullptr;
            const unsigned long command = std::strtoul(key.c_str(), &end, 10);
            if (end != key.c_str() && *end == '\0')
                lib.accelerators_[Trimmed(value)] = static_cast<unsigned>(command);
        }
    }
    // Done after the loop, so [Version] may stand anywhere in the file. Base 16 accepts "0x0407"
    // and "0407" alike; trailing characters or a value above 0xFFFF leave the language at 0.
    const auto version = lib.sections_.find("version");
    if (version != lib.sections_.end()) {
        const auto language = version->second.find("language");
        if (language != version->second.end()) {
            const std::string text = Trimmed(WideToUtf8(language->second));
            char* end = nullptr;
            const unsigned long id = std::strtoul(text.c_str(), &end, 16);
            if (!text.empty() && *end == '\0' && id <= 0xFFFF)
                lib.language_ = static_cast<uint16_t>(id);
        }
    }
    return lib;
}

// An entry with an empty text counts as found; nullopt means there is no such entry. The key is
// the plain decimal number, so one written with leading zeros in the file would not match.
std::optional<std::u16string> ResourceLibrary::String(unsigned id) const
{
    const auto s = sections_.find("strings");
    if (s == sections_.end())
        return std::nullopt;
    const auto it = s->second.find(std::to_string(id));
    return it == s->second.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::u16string> ResourceLibrary::MenuText(const std::string& key) const
{
    const auto s = sections_.find("menu");
    if (s == sections_.end())
        return std::nullopt;
    const auto it = s->second.find(AsciiLower(key));
    return it == s->second.end() ? std::nullopt : std::optional(it->second);
}

// Dialog 101 and control 1030 look up "101.1030".
std::optional<std::u16string> ResourceLibrary::DialogText(unsigned dialog, unsigned control) const
{
    const auto s = sections_.find("dialogs");
    if (s == sections_.end())
        return std::nullopt;
    const auto it = s->second.find(std::to_string(dialog) + "." + std::to_string(control));
    return it == s->second.end() ? std::nullopt : std::optional(it->second);
}

uint16_t GetFileLanguage(const std::filesystem::path& path)
{
    const auto lib = ResourceLibrary::Load(path);
    return lib ? lib->Language() : 0;
}

std::vector<std::filesystem::path> FindLanguageFiles(const std::filesystem::path& programFolder)
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty list, not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // "YRQ" + at most five characters + ".dll", letter case as Windows
        // ignores it. The two Chinese libraries have six, so the menu does
        // not offer them; [Settings] Language still selects them.
        if (name.size() < 7 || name.size() > 12 || AsciiLower(name.substr(0, 3)) != "yrq" ||
            AsciiLower(name.substr(name.size() - 4)) != ".dll")
            continue;
        // Leaves out a folder that happens to bear a matching name.
        if (entry.is_regular_file(ec))
            found.push_back(entry.path());
    }
    // The order of a directory listing is unspecified; sorting keeps the result the same from run
    // to run.
    std::sort(found.begin(), found.end());
    return found;
}

// Built on first use and shared from then on, so a library set through UseLibrary takes effect for
// everyone who asks here.
Resources& Resources::Current()
{
    static Resources resources;
    return resources;
}

std::u16string Resources::MenuText(const std::string& key) const
{
    if (library_) {
        if (auto text = library_->MenuText(key))
            return *text;
    }
    return EnglishMenuText(key);
}

std::u16string Resources::DialogText(unsigned dialog, unsigned control) const
{
    if (library_) {
        if (auto text = library_->DialogText(dialog, control))
            return *text;
    }
    return EnglishDialogText(dialog, control);
}

// Unlike the texts, accelerators are not mixed. As soon as the library defines one, its table
// replaces the English one entirely, and a key it lacks gives 0.
unsigned Resources::Accelerator(const std::string& keyText) const
{
    if (library_ && !library_->Accelerators().empty()) {
        const auto it = library_->Accelerators().find(keyText);
        return it == library_->Accelerators().end() ? 0 : it->second;
    }
    return EnglishAccelerator(keyText);
}

// The smallest wide window is 671 by 395, which is 395 * 1.7 cut to a whole number.
TrackLimits SizeQuery(int languageIndex, int w, int h, TrackLimits systemMax)
{
    const bool wide = languageIndex == kJapanese || languageIndex == kRussian;
    TrackLimits t = systemMax;
    t.minWidth = wide ? 671 : 395;
    t.minHeight = 395;
    if (wide) {
        // An exactly square window has to be brought to 17 : 10. At 800 by 800 the height is
        // capped at 470; at 500 by 500 that would be 294, below the minimum, so the width is
        // raised to 850 instead.
        if (h == w) {
            const int x = h * 10 / 17;
            if (x >= 395)
                t.maxHeight = x;
            else
                t.minWidth = static_cast<int>(h * 1.7);
        } else {
            t.maxHeight = systemMax.maxHeight;
        }
    } else {
        // A window that is not square has its width capped at its height. One that is already
        // square keeps the system's limit, or it could not grow.
        t.maxWidth = h != w ? h : systemMax.maxWidth;
    }
    return t;
}

// The dragged side leads and the opposite side stays put. The height sets the width at the top,
// the bottom and the corners; only Left and Right let the width set the height. In a wide language
// a height of 300 gives a width of 510.
WindowRect SizingDrag(int languageIndex, DragEdge edge, WindowRect r)
{
    const bool wide = languageIndex == kJapanese || languageIndex == kRussian;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int widthOfH = wide ? static_cast<int>(h * 1.7) : h;
    const int heightOfW = wide ? w * 10 / 17 : w;
    switch (edge) {
    case DragEdge::Bottom:
    case DragEdge::BottomRight:
    case DragEdge::TopRight: r.right = r.left + widthOfH; break;
    case DragEdge::Right: r.bottom = r.top + heightOfW; break;
    case DragEdge::Top:
    case DragEdge::TopLeft:
    case DragEdge::BottomLeft: r.left = r.right - widthOfH; break;
    case DragEdge::Left: r.top = r.bottom - heightOfW; break;
    }
    return r;
}

}  // namespace pallix::yrq
