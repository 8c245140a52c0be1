// The shipped language resource files: one per language index, each in its
// own language, with exactly the identifiers of the program's own (English)
// resources and the same inserts, line breaks, tabs and mnemonics.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorStrings.h"
#include "platform/CodePage.h"

namespace pallix::yrq::test {
namespace {

namespace fs = std::filesystem;

// Language identifier of each library, by language index.
const std::map<int, uint16_t> kLanguageIds = {
    {2, 0x540A},  {3, 0x0407},  {4, 0x0C0C},  {5, 0x0413},  {6, 0x0411},  {7, 0x041D},  {8, 0x0414},
    {9, 0x0419},  {10, 0x0412}, {11, 0x0404}, {12, 0x0804}, {13, 0x0406}, {14, 0x0402}, {15, 0x0410},
    {16, 0x0816}, {17, 0x041B}, {18, 0x041F}, {19, 0x041E}, {20, 0x0416}, {21, 0x0405}, {22, 0x040E},
    {23, 0x0415}, {24, 0x0418}, {25, 0x100C}, {26, 0x0424}, {27, 0x040B}, {28, 0x040D},
};

using Section = std::map<std::string, std::string>;  // key (as written) -> raw value

// A section enters the map only when its first key is stored, so a header with no keys under it
// leaves no trace here.
struct RawFile {
    std::map<std::string, Section> sections;  // by lower-case name
    std::vector<std::string> faults;          // duplicate keys, lines outside sections, bad UTF-8
};

// Reads the sequence length off the lead byte: 0xxxxxxx has no follow-up bytes, 110xxxxx one,
// 1110xxxx two, 11110xxx three. A byte that can't lead, such as a stray 10xxxxxx, gives -1 and
// ends the check.
bool ValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The test for -1 comes first because extra is then added to an unsigned index. The sum
        // catches a sequence cut off by the end of the line: with size 3, a two-byte lead at i = 2
        // gives 2 + 1 >= 3. A plain byte adds 1 to the limit, so it can't fail here.
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Reads the file as the sections and keys it spells out, so that duplicates
// and keys the program would never ask for show up.
RawFile ReadRaw(const fs::path& path)
{
    // A file that can't be opened yields no lines, so the result is empty and has no faults
    // either. Callers that need the file must check for it themselves.
    RawFile raw;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        // The stream is binary, so the carriage return of a CRLF line is still there. Left in
        // place it would end up in the value and hide the closing bracket of a section header.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The fault is noted but the line is still parsed, so a badly encoded text isn't also
        // reported as a missing key.
        if (!ValidUtf8(line))
            raw.faults.push_back("not UTF-8: " + line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // Folding the name makes repeated headers such as [Menu] and [menu] share one map, so
            // a key given in both counts as a duplicate.
            section = AsciiLower(line.substr(1, line.size() - 2));
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them. Nothing is
        // trimmed: a blank before the sign becomes part of the key, which then matches no English
        // identifier.
        const auto eq = line.find('=');
        if (eq == std::string::npos || section.empty()) {
            raw.faults.push_back("stray line: " + line);
            continue;
        }
        const std::string key = line.substr(0, eq);
        // emplace leaves the stored value alone when the key exists, so the first spelling is the
        // one the tests go on to compare.
        if (!raw.sections[section].emplace(key, line.substr(eq + 1)).second)
            raw.faults.push_back("duplicate key [" + section + "] " + key);
    }
    return raw;
}

// The program's own resources, by the keys a library uses.
struct English {
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::u16string> menu;
    std::map<std::string, std::string> accelerators;  // command id -> key text
    std::map<std::string, std::u16string> dialogs;
};

const English& EnglishResources()
{
    // Built on the first call and then shared by the tests of this process, since the probing
    // below is long. The tables are found by asking for every candidate key, and an empty answer
    // means there is no such resource.
    static const English english = [] {
        English e;
        for (unsigned id = 0; id <= 0xFFFF; ++id) {
            if (auto s = EnglishString(id); !s.empty())
                e.strings[std::to_string(id)] = s;
            if (auto m = EnglishMenuText(std::to_string(id)); !m.empty())
                e.menu[std::to_string(id)] = m;
        }
        // Bar entries have names instead of numbers, so they can't be found by counting. A new one
        // has to be added here, or its key in a library is reported as not English.
        for (const char* bar : {"File", "Edit", "View", "Charts", "Tools", "Help", "Window", "Options", "Reports"}) {
            if (auto m = EnglishMenuText(bar); !m.empty())
                e.menu[bar] = m;
        }
        std::vector<std::string> keys;
        for (const char* mod : {"Ctrl+", "Ctrl+Shift+", "Alt+", "Shift+", ""}) {
            for (char c = 'A'; c <= 'Z'; ++c)
                keys.push_back(std::string(mod) + c);
            for (int f = 1; f <= 12; ++f)
                keys.push_back(std::string(mod) + "F" + std::to_string(f));
        }
        // Turns the lookup round, from key text to command. There are 5 modifiers times 38 keys,
        // so 190 questions, and 0 means the key is unassigned. If two keys give one command, the
        // later in this order stays.
        for (const std::string& key : keys) {
            if (unsigned command = EnglishAccelerator(key))
                e.accelerators[std::to_string(command)] = key;
        }
        // Keys take the form "dialog.control", for example "100.5". Only dialogs 100 to 299 and
        // controls 0 to 4095 are asked for, so a dialog text outside these ranges needs wider
        // loops.
        for (unsigned dialog = 100; dialog < 300; ++dialog) {
            for (unsigned control = 0; control < 4096; ++control) {
                if (auto d = EnglishDialogText(dialog, control); !d.empty())
                    e.dialogs[std::to_string(dialog) + "." + std::to_string(control)] = d;
            }
        }
        return e;
    }();
    return english;
}

// Works on the UTF-8 bytes and converts at the end, which is sound because no byte of a multi-byte
// character equals a backslash, n or t. A backslash before anything else stays as written.
std::u16string Unescaped(const std::string& raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == 't' || raw[i + 1] == '\\')) {
            out += raw[i + 1] == 'n' ? '\n' : raw[i + 1] == 't' ? '\t' : '\\';
            // Steps over the second character of the pair, so an escaped backslash followed by n
            // becomes a backslash and an n, not a line break.
            ++i;
            continue;
        }
        out += raw[i];
    }
    return Utf8ToWide(out);
}

// The inserts of a text ("%1!d!"), in order.
std::vector<std::u16string> Inserts(const std::u16string& text)
{
    std::vector<std::u16string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%' && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            std::size_t end = i + 2;
            // For "%1!d!" at i = 0, end starts at 2, the closing mark is at 4 and end becomes 5,
            // so the whole insert is taken with its format. Without a closing mark just "%1" is
            // taken.
            if (end < text.size() && text[end] == u'!') {
                const auto close = text.find(u'!', end + 1);
                if (close != std::u16string::npos)
                    end = close + 1;
            }
            found.push_back(text.substr(i, end - i));
        }
    }
    // Sorted because a translation may need its inserts in another word order. Repeated inserts
    // stay in the list, so using one twice still counts as a difference.
    std::sort(found.begin(), found.end());
    return found;
}

std::size_t CountOf(const std::u16string& text, char16_t c)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// The mnemonic letters of a menu text ("&&" is a plain ampersand).
std::vector<char16_t> Mnemonics(const std::u16string& text)
{
    std::vector<char16_t> found;
    // Drops the key name after the tab. Without a tab, find gives npos and the whole text is kept.
    const std::u16string label = text.substr(0, text.find(u'\t'));
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != u'&')
            continue;
        if (label[i + 1] != u'&')
            found.push_back(label[i + 1]);
        // Skips the character after the ampersand in both cases, so the second half of "&&" can't
        // start a mnemonic: "A && &B" yields just B.
        ++i;
    }
    return found;
}

// Lets mnemonics be compared without regard to case. 0x00D7 is left out because it is the
// multiplication sign, which sits among the Latin capitals. The second Cyrillic block lies 0x50
// below its small letters, so 0x0401 becomes 0x0451.
char16_t Folded(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) || (c >= 0x0410 && c <= 0x042F))
        return static_cast<char16_t>(c + 0x20);  // Latin and Cyrillic capitals
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

// The menus of the main window: the bar and each pop-up, by their keys.
const std::vector<std::vector<std::string>> kMenus = {
    {"File", "Edit", "View", "Tools", "Help"},
    {"57607", "57609", "57606", "57665"},
    {"32771", "32798", "32794"},
    {"Charts"},
    {"32797"},
    {"57664"},
};

// The parameter is a language index. It selects the file through LibraryNameOf and the expected
// identifier in kLanguageIds.
class ResourceFile : public ::testing::TestWithParam<int> {};

TEST_P(ResourceFile, ParsesAndCarriesTheLanguageOfItsIndex)
{
    const int index = GetParam();
    const fs::path path = fs::path(PALLIX_MONITOR_RESOURCES) / LibraryNameOf(index);
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    const RawFile raw = ReadRaw(path);
    EXPECT_TRUE(raw.faults.empty()) << ::testing::PrintToString(raw.faults);
    const auto lib = ResourceLibrary::Load(path);
    ASSERT_TRUE(lib);
    // at() throws for an index the table lacks, so a new language fails here until its identifier
    // is entered.
    EXPECT_EQ(lib->Language(), kLanguageIds.at(index));
    EXPECT_EQ(GetFileLanguage(path), kLanguageIds.at(index));
    // The library's own language leads back to its index.
    EXPECT_EQ(IndexOfLanguageId(lib->Language(), true), index);
    EXPECT_EQ(IndexOfLanguageId(lib->Language(), false), index);
    const std::set<std::string> known = {"version", "strings", "menu", "accelerators", "dialogs"};
    for (const auto& [name, keys] : raw.sections)
        EXPECT_TRUE(known.count(name)) << "unknown section " << name;
}

TEST_P(ResourceFile, HoldsEveryEnglishIdentifierAndNoOther)
{
    const fs::path path = fs::path(PALLIX_MONITOR_RESOURCES) / LibraryNameOf(GetParam());
    // Not const, because the lookups by operator[] below create a missing section as an empty map.
    // Each of its English keys is then reported as missing.
    RawFile raw = ReadRaw(path);
    const English& en = EnglishResources();
    // The English side is a generic parameter because the accelerators hold narrow strings and the
    // other tables wide ones. Only the keys are compared, in both directions.
    const auto compare = [](const char* section, const Section& file, const auto& english) {
        for (const auto& [key, text] : english)
            EXPECT_TRUE(file.count(key)) << "[" << section << "] " << key << " is missing";
        for (const auto& [key, text] : file)
            EXPECT_TRUE(english.count(key)) << "[" << section << "] " << key << " is not an English identifier";
    };
    compare("Strings", raw.sections["strings"], en.strings);
    compare("Menu", raw.sections["menu"], en.menu);
    compare("Accelerators", raw.sections["accelerators"], en.accelerators);
    compare("Dialogs", raw.sections["dialogs"], en.dialogs);
    // Accelerator keys are key names, the same in every language.
    for (const auto& [command, key] : raw.sections["accelerators"]) {
        if (en.accelerators.count(command)) {
            EXPECT_EQ(key, en.accelerators.at(command)) << command;
        }
    }
    // Every translated text is there, and none is left empty.
    for (auto* section : {&raw.sections["strings"], &raw.sections["menu"], &raw.sections["dialogs"]}) {
        for (const auto& [key, value] : *section)
            EXPECT_FALSE(value.empty()) << key;
    }
}

TEST_P(ResourceFile, KeepsInsertsLineBreaksAndMnemonics)
{
    const fs::path path = fs::path(PALLIX_MONITOR_RESOURCES) / LibraryNameOf(GetParam());
    RawFile raw = ReadRaw(path);
    const English& en = EnglishResources();
    const auto check = [](const std::string& where, const std::u16string& english, const std::u16string& text) {
        EXPECT_EQ(Inserts(text), Inserts(english)) << where;
        EXPECT_EQ(CountOf(text, u'\n'), CountOf(english, u'\n')) << where;
        EXPECT_EQ(CountOf(text, u'\t'), CountOf(english, u'\t')) << where;
        EXPECT_EQ(Mnemonics(text).size(), Mnemonics(english).size()) << where;
        // Compares two yes-or-no answers: a double blank is accepted exactly where the English
        // text has one too.
        EXPECT_EQ(text.find(u"  ") == std::u16string::npos, english.find(u"  ") == std::u16string::npos)
            << where << ": double blank";
        EXPECT_EQ(text.starts_with(u' '), english.starts_with(u' ')) << where << ": leading blank";
    };
    for (const auto& [key, value] : raw.sections["strings"]) {
        // A key unknown to the English resources is passed over, as the identifier test already
        // reports it and at() would throw.
        if (en.strings.count(key))
            check("[Strings] " + key, en.strings.at(key), Unescaped(value));
    }
    for (const auto& [key, value] : raw.sections["dialogs"]) {
        if (en.dialogs.count(key))
            check("[Dialogs] " + key, en.dialogs.at(key), Unescaped(value));
    }
    for (const auto& [key, value] : raw.sections["menu"]) {
        if (!en.menu.count(key))
            continue;
        const std::u16string english = en.menu.at(key);
        const std::u16string text = Unescaped(value);
        check("[Menu] " + key, english, text);
        // The key name after the tab is the same key, in the language's own words.
        const bool ellipsis = english.substr(0, english.find(u'\t')).ends_with(u"...");
        EXPECT_EQ(text.substr(0, text.find(u'\t')).ends_with(u"..."), ellipsis) << key;
    }
    // A mnemonic is unique within its menu.
    for (const auto& menu : kMenus) {
        // A fresh map for each menu, since the same letter may serve again in another one.
        std::map<char16_t, std::string> used;
        for (const std::string& key : menu) {
            const auto it = raw.sections["menu"].find(key);
            if (it == raw.sections["menu"].end())
                continue;
            // Unescaping has to come first: it turns the written \t into a real tab, which is
            // where Mnemonics cuts off the key name.
            for (char16_t m : Mnemonics(Unescaped(it->second))) {
                // When the letter is taken, emplace returns the earlier entry, so the message can
                // name both menu items. "&File" and "&format" clash, as both fold to f.
                const auto [at, fresh] = used.emplace(Folded(m), key);
                EXPECT_TRUE(fresh) << "mnemonic of " << key << " also used by " << at->second;
            }
        }
    }
}

TEST_P(ResourceFile, KeepsTheDataKeysOfTheScheduleFile)
{
    // Manager names and labels that PCPallix writes into its schedule file
    // are compared, never shown, so they stay as the file spells them.
    const auto lib = ResourceLibrary::Load(fs::path(PALLIX_MONITOR_RESOURCES) / LibraryNameOf(GetParam()));
    ASSERT_TRUE(lib);
    // A missing string is read as empty, so it shows up as a mismatch with its identifier and the
    // loop goes on to the others.
    for (unsigned id : {IDS_DAY_MANAGER_KEY, IDS_NIGHT_MANAGER_KEY, IDS_OPEN_KEY, IDS_CLOSE_KEY})
        EXPECT_EQ(lib->String(id).value_or(u""), EnglishString(id)) << id;
    EXPECT_EQ(lib->String(IDS_TITLE).value_or(u""), u"YRQ");
}

// Range leaves out its end, hence the + 1 to include the last index. The suffixes become part of
// the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, ResourceFile, ::testing::Range(2, kLanguageCount + 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return LanguageSuffix(param.param);
                         });

// Comparing whole sets catches both a language without a file and anything extra in the folder,
// such as a leftover copy.
TEST(ResourceFiles, OneFilePerLanguageAndNoOther)
{
    std::set<std::string> expected;
    for (int index = 2; index <= kLanguageCount; ++index)
        expected.insert(LibraryNameOf(index));
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(PALLIX_MONITOR_RESOURCES))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace pallix::yrq::test
