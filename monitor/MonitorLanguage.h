#pragma once
// The monitor's languages: language indexes, Windows language identifiers
// and the resource libraries. A resource library keeps its Windows name
// ("YRQde.dll") but is a text file of data, never code:
//
//   [Version]       Language=0x0407          (the library's language)
//   [Strings]       57344=YRQ                (string table, by id)
//   [Menu]          File=&Datei, 32797=&Sprache   (bar items by name, items by command id)
//   [Accelerators]  32790=Ctrl+R             (command id = key)
//   [Dialogs]       101.1030=Ansicht ...     (dialog id . control id)
//
// UTF-8; "\n" and "\t" in a value stand for a line break and a tab. The
// English resources are the program's own (MonitorStrings.cpp).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallix::yrq {

inline constexpr int kLanguageCount = 28;  // indexes 1 to 28
inline constexpr int kJapanese = 6;
inline constexpr int kRussian = 9;
inline constexpr int kKorean = 10;
inline constexpr unsigned kFirstLanguageItem = 28416;  // language menu items 28416 + i

// The language suffix of index 2-28 ("de" for 3); empty otherwise.
std::string LanguageSuffix(int index);
// "YRQ" + suffix + ".dll" for index 2-28; empty otherwise.
std::string LibraryNameOf(int index);

// The user's locale name: LC_ALL, LC_MESSAGES, then LANG (the first set).
std::string UserLocaleName();
// The Windows language identifier of a locale name ("de_DE.UTF-8" 0x0407,
// "fr_BE" 0x080C); 0x0409 for "C", "POSIX" and unknown languages.
uint16_t LanguageIdOfLocale(const std::string& locale);

// A locale name of a Windows language identifier ("fr_BE" for 0x080C);
// empty for a language of no known locale.
std::string LocaleNameOfLanguageId(uint16_t id);

// Language index of a Windows language identifier. With `forDefault` a
// Chinese, French or Portuguese identifier of another sublanguage gives 0
// (the program's own resources); without it (a library's menu item) such
// a library gets 1, English. Any unlisted primary language gives 1.
int IndexOfLanguageId(uint16_t id, bool forDefault);

// One resource library, read whole.
class ResourceLibrary {
public:
    // nullopt when the file cannot be read.
    static std::optional<ResourceLibrary> Load(const std::filesystem::path& path);
    // The library's language; 0 without a valid [Version] Language.
    uint16_t Language() const { return language_; }
    std::optional<std::u16string> String(unsigned id) const;
    std::optional<std::u16string> MenuText(const std::string& key) const;
    std::optional<std::u16string> DialogText(unsigned dialog, unsigned control) const;
    // Command ids by key text ("Ctrl+R").
    const std::map<std::string, unsigned>& Accelerators() const { return accelerators_; }

private:
    uint16_t language_ = 0;
    std::map<std::string, std::map<std::string, std::u16string>> sections_;
    std::map<std::string, unsigned> accelerators_;
};

// The language of a library file, 0 when unreadable or without one.
uint16_t GetFileLanguage(const std::filesystem::path& path);

// Files beside the program whose names match "YRQ?????.dll" ('?' one
// character or none), by name.
std::vector<std::filesystem::path> FindLanguageFiles(const std::filesystem::path& programFolder);

// The resources in use: the program's own, or one library over them (a
// text the library lacks comes from the program's own).
class Resources {
public:
    static Resources& Current();
    void UseLibrary(std::shared_ptr<const ResourceLibrary> library) { library_ = std::move(library); }
    const ResourceLibrary* Library() const { return library_.get(); }

    std::u16string String(unsigned id) const;
    std::u16string MenuText(const std::string& key) const;
    std::u16string DialogText(unsigned dialog, unsigned control) const;
    // The command of a key text, 0 for none.
    unsigned Accelerator(const std::string& keyText) const;

private:
    std::shared_ptr<const ResourceLibrary> library_;
};

// The program's own (English) menu texts, dialog texts and accelerators.
std::u16string EnglishMenuText(const std::string& key);
std::u16string EnglishDialogText(unsigned dialog, unsigned control);
unsigned EnglishAccelerator(const std::string& keyText);

// Sizing of the main window. Languages 6 and 9 keep 17 : 10, the others a
// square.
struct TrackLimits {
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};
// The limits for a window of w × h (not maximised); `systemMax` is the
// system's largest tracking size.
TrackLimits SizeQuery(int languageIndex, int w, int h, TrackLimits systemMax);

enum class DragEdge { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
// The rectangle of a sizing drag made to keep the proportion.
WindowRect SizingDrag(int languageIndex, DragEdge edge, WindowRect r);

}  // namespace pallix::yrq
