// Languages, resource files, the window's size rules and the clock cells.
#include "MonitorTestSupport.h"

#include <QImage>

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CClockCtrl.h"

namespace pallix::yrq::test {
namespace {

// Follows a user's language from locale name to language id, to index, to the resource library
// whose texts lie over the program's own English ones. The window's size rules depend on the same
// index, so limits and sizing drags are checked for square languages and for the 17 : 10 ones. The
// clock tests turn a time into five cell numbers and look at the pixels of the cell images. Two
// tests change state shared by the whole process, the locale variables and the current Resources,
// and put it back before they end.
TEST(MonitorLanguage, LocaleToLanguageIdToIndex)
{
    struct Case {
        const char* locale;
        uint16_t id;
        int defaultIndex;  // language 0
        int itemIndex;     // a library of that language chosen in the menu
    };
    // The two indexes differ for 0x080C, 0x040C and 0x0C04 alone: 0 when the id comes from the
    // user's locale, 1 when a library of that language is chosen. el_GR becomes 0x0409 already at
    // the first step, before an index is looked up.
    const Case cases[] = {
        {"de_DE", 0x0407, 3, 3},         {"de_DE.UTF-8", 0x0407, 3, 3}, {"de_AT.UTF-8@euro", 0x0C07, 3, 3},
        {"fr_BE", 0x080C, 0, 1},         {"fr_CA.UTF-8", 0x0C0C, 4, 4}, {"fr_CH", 0x100C, 25, 25},
        {"fr_FR", 0x040C, 0, 1},         {"ja_JP.UTF-8", 0x0411, 6, 6}, {"ru_RU", 0x0419, 9, 9},
        {"ko_KR", 0x0412, 10, 10},       {"zh_CN", 0x0804, 12, 12},     {"zh_TW", 0x0404, 11, 11},
        {"zh_HK", 0x0C04, 0, 1},         {"pt_BR", 0x0416, 20, 20},     {"pt_PT", 0x0816, 16, 16},
        {"es_MX", 0x080A, 2, 2},         {"en_US", 0x0409, 1, 1},       {"C", 0x0409, 1, 1},
        {"POSIX", 0x0409, 1, 1},         {"he_IL", 0x040D, 28, 28},     {"sl_SI", 0x0424, 26, 26},
        {"nb_NO", 0x0414, 8, 8},         {"tr_TR", 0x041F, 18, 18},     {"el_GR", 0x0409, 1, 1},
    };
    for (const Case& c : cases) {
        // Codeset and modifier do not count: "de_AT.UTF-8@euro" gives the Austrian id 0x0C07,
        // which then shares index 3 with 0x0407.
        EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
        EXPECT_EQ(IndexOfLanguageId(c.id, true), c.defaultIndex) << c.locale;
        EXPECT_EQ(IndexOfLanguageId(c.id, false), c.itemIndex) << c.locale;
    }
    EXPECT_EQ(IndexOfLanguageId(0x0408, true), 1) << "an unlisted language is English";
    EXPECT_EQ(LocaleNameOfLanguageId(0x080C), "fr_BE");
    EXPECT_EQ(LocaleNameOfLanguageId(0x0407), "de_DE");
    EXPECT_EQ(LocaleNameOfLanguageId(0x0411), "ja_JP");
    // The way back has no English default: an id without a locale name gives an empty string.
    EXPECT_EQ(LocaleNameOfLanguageId(0x0465), "");
}

TEST(MonitorLanguage, UserLocaleFromTheEnvironment)
{
    // Copies the value, because a later setenv may invalidate the pointer from getenv. nullopt
    // keeps "not set" apart from "set but empty", so the loop at the end can unset a variable
    // instead of leaving it empty.
    const auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto all = keep("LC_ALL");
    const auto messages = keep("LC_MESSAGES");
    const auto lang = keep("LANG");
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "fr_BE.UTF-8", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(UserLocaleName(), "fr_BE.UTF-8");
    ::setenv("LC_MESSAGES", "", 1);
    // An empty variable counts as unset, so the search goes on from LC_MESSAGES to LANG; a set
    // LC_ALL then beats both.
    EXPECT_EQ(UserLocaleName(), "de_DE.UTF-8");
    ::setenv("LC_ALL", "ja_JP", 1);
    EXPECT_EQ(UserLocaleName(), "ja_JP");
    for (const auto& [name, value] : {std::pair{"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}}) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}

TEST(MonitorLanguage, LibraryNames)
{
    EXPECT_EQ(LibraryNameOf(3), "YRQde.dll");
    EXPECT_EQ(LibraryNameOf(2), "YRQes_us.dll");
    EXPECT_EQ(LibraryNameOf(11), "YRQzh_cht.dll");
    EXPECT_EQ(LibraryNameOf(28), "YRQhe_il.dll");
    // English, the default index 0 and an index out of range have no library. The empty name
    // leaves the program's own texts in use.
    EXPECT_EQ(LibraryNameOf(1), "");
    EXPECT_EQ(LibraryNameOf(0), "");
    EXPECT_EQ(LibraryNameOf(99), "");
}

TEST(MonitorLanguage, ResourceFileIsReadAsData)
{
    TempInstall inst;
    const fs::path file = inst.Folder() / "YRQxx.dll";
    // The reader has to skip the byte order mark and the comment, allow blanks around "=", and
    // drop the CR of each line end without trimming the blanks before it. "\\n" and "\\t" stand in
    // the file as two characters each and become a line feed and a tab on loading.
    std::ofstream(file) << "\xEF\xBB\xBF; comment\r\n[Version]\r\nLanguage = 0x0C0C\r\n"
                           "[Strings]\r\n58025=Note  \r\n58031=Zeile 1\\nZeile 2\r\n"
                           "[Menu]\r\nFile=&Fichier\r\n57607=&Imprimer...\\tCtrl+P\r\n"
                           "[Accelerators]\r\n32790=Ctrl+E\r\n[Dialogs]\r\n101.1030=Voir\r\n";
    const auto lib = ResourceLibrary::Load(file);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->Language(), 0x0C0C);
    EXPECT_EQ(*lib->String(58025), u"Note  ") << "trailing blanks belong to the text";
    EXPECT_EQ(*lib->String(58031), u"Zeile 1\nZeile 2");
    EXPECT_FALSE(lib->String(58026));
    // Menu keys ignore case: the file says "File". A dialog text is keyed by dialog and control,
    // so "101.1030" is found as (101, 1030).
    EXPECT_EQ(*lib->MenuText("file"), u"&Fichier");
    EXPECT_EQ(*lib->MenuText("57607"), u"&Imprimer...\tCtrl+P");
    EXPECT_EQ(*lib->DialogText(101, 1030), u"Voir");
    EXPECT_EQ(lib->Accelerators().at("Ctrl+E"), 32790u);
    EXPECT_EQ(GetFileLanguage(file), 0x0C0C);

    std::ofstream(inst.Folder() / "YRQno.dll") << "[Strings]\n57344=YRQ\n";
    EXPECT_EQ(GetFileLanguage(inst.Folder() / "YRQno.dll"), 0) << "no version: no language";
    std::ofstream(inst.Folder() / "YRQbad.dll") << "[Version]\nLanguage=zz\n";
    // A value that is no number, a missing [Version] and a missing file all give 0, so 0 has to be
    // read as "no language".
    EXPECT_EQ(GetFileLanguage(inst.Folder() / "YRQbad.dll"), 0);
    EXPECT_EQ(GetFileLanguage(inst.Folder() / "YRQmissing.dll"), 0);

    // A library over the program's own texts: what it lacks stays English.
    Resources& r = Resources::Current();
    r.UseLibrary(std::make_shared<const ResourceLibrary>(*lib));
    EXPECT_EQ(LoadString(IDS_GRADE), u"Note  ");
    EXPECT_EQ(LoadString(IDS_HOLD_TIME), u"Hold Time");
    EXPECT_EQ(r.MenuText("Edit"), u"&Edit");
    EXPECT_EQ(r.Accelerator("Ctrl+E"), 32790u);
    EXPECT_EQ(r.Accelerator("Ctrl+R"), 0u) << "a library's accelerator table replaces the program's";
    // Resources::Current() outlives this test, so the library has to be taken off again or later
    // tests would read its texts.
    r.UseLibrary(nullptr);
    EXPECT_EQ(LoadString(IDS_GRADE), u"Grade");
    EXPECT_EQ(r.Accelerator("Ctrl+R"), 32790u);
}

TEST(MonitorLanguage, ShippedGermanResources)
{
    const auto lib = ResourceLibrary::Load(fs::path(PALLIX_MONITOR_RESOURCES) / "YRQde.dll");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->Language(), 0x0407);
    EXPECT_EQ(IndexOfLanguageId(lib->Language(), true), 3);
    // Every English string has its German text, and the inserts survive.
    for (unsigned id : {IDS_TITLE, IDS_READY, IDS_GRADE, IDS_HOLD_TIME, IDS_OVER_COOK, IDS_COOK_OR, IDS_DISCARD_DELAY,
                        IDS_OPEN, IDS_CLOSE, IDS_TOTAL, IDS_TIME, IDS_ERRORS, IDS_VIEW_TODAY, IDS_PRINT_SCREEN}) {
        // ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(lib->String(id)) << id;
        EXPECT_FALSE(lib->String(id)->empty()) << id;
    }
    EXPECT_NE(lib->String(IDS_COUNTDOWN)->find(u"%1!d!"), std::u16string::npos);
    EXPECT_NE(lib->String(IDS_GETTING_RECORD)->find(u"%2!d!"), std::u16string::npos);
    EXPECT_EQ(*lib->String(IDS_GRADE), u"Note");
    EXPECT_EQ(*lib->MenuText("File"), u"&Datei");
    EXPECT_EQ(lib->Accelerators().at("Ctrl+R"), 32790u);
}

TEST(MonitorLanguage, LibrariesBesideTheProgram)
{
    TempInstall inst;
    // All files have the same valid content, so the name alone decides. YRQde.txt fails by its
    // extension, XRQde.dll by its prefix, and "abcdef", "zh_cht" and "zh_xyz" have six characters
    // after the prefix. Case is ignored, as yrqFR_CA.DLL shows.
    for (const char* name : {"YRQde.dll", "YRQes_us.dll", "YRQ.dll", "YRQabcdef.dll", "YRQde.txt", "yrqFR_CA.DLL",
                             "XRQde.dll", "YRQzh_cht.dll", "YRQzh_xyz.dll"})
        std::ofstream(inst.Folder() / name) << "[Version]\nLanguage=0x0407\n";
    std::vector<std::string> names;
    // The order is compared as well: walking a directory gives no fixed order, so the result has
    // to come sorted.
    for (const auto& p : FindLanguageFiles(inst.Folder()))
        names.push_back(p.filename().string());
    // "?" also matches nothing; more than five characters do not match, the
    // two Chinese libraries included (the settings file still selects them).
    EXPECT_EQ(names, (std::vector<std::string>{"YRQ.dll", "YRQde.dll", "YRQes_us.dll", "yrqFR_CA.DLL"}));
    EXPECT_TRUE(FindLanguageFiles(inst.Folder() / "none").empty());
}

TEST(MonitorWindowSize, SizeQuery)
{
    const TrackLimits system{0, 0, 2000, 1600};
    // Square languages: the largest width follows the height while the
    // window is not square.
    TrackLimits t = SizeQuery(1, 500, 400, system);
    // The system's minimum of 0 is raised to 395, and the height of 400 caps the width at 400. At
    // 500 × 500 the cap is gone and the system's 2000 stays.
    EXPECT_EQ(t.minWidth, 395);
    EXPECT_EQ(t.minHeight, 395);
    EXPECT_EQ(t.maxWidth, 400);
    t = SizeQuery(3, 500, 500, system);
    EXPECT_EQ(t.maxWidth, 2000);
    // Japanese and Russian: 671 × 395 at least, 17 : 10.
    for (int language : {kJapanese, kRussian}) {
        t = SizeQuery(language, 700, 700, system);
        EXPECT_EQ(t.minWidth, 671);
        EXPECT_EQ(t.minHeight, 395);
        // 700 × 10 / 17 = 411.76, cut to 411. At 600 × 600, narrower than 671, the smallest width
        // is raised instead: 600 × 17 / 10 = 1020. 850 × 500 already is 17 : 10, so the system's
        // 1600 stays.
        EXPECT_EQ(t.maxHeight, 411);
        t = SizeQuery(language, 600, 600, system);
        EXPECT_EQ(t.minWidth, 1020) << "a height of 600 needs 1020 wide";
        t = SizeQuery(language, 850, 500, system);
        EXPECT_EQ(t.maxHeight, 1600);
    }
}

TEST(MonitorWindowSize, SizingDragKeepsTheProportion)
{
    struct Case {
        int language;
        DragEdge edge;
        // Left, top, right, bottom: edges, not a width and a height.
        WindowRect in;
        WindowRect out;
    };
    const Case cases[] = {
        {1, DragEdge::Bottom, {10, 20, 410, 520}, {10, 20, 510, 520}},
        {1, DragEdge::BottomRight, {10, 20, 410, 520}, {10, 20, 510, 520}},
        {1, DragEdge::TopRight, {10, 20, 410, 520}, {10, 20, 510, 520}},
        {1, DragEdge::Right, {10, 20, 610, 420}, {10, 20, 610, 620}},
        {1, DragEdge::Top, {100, 20, 500, 520}, {0, 20, 500, 520}},
        {1, DragEdge::TopLeft, {100, 20, 500, 520}, {0, 20, 500, 520}},
        {1, DragEdge::BottomLeft, {100, 20, 500, 520}, {0, 20, 500, 520}},
        {1, DragEdge::Left, {0, 100, 500, 500}, {0, 0, 500, 500}},
        {kJapanese, DragEdge::Bottom, {0, 0, 400, 500}, {0, 0, 850, 500}},
        {kJapanese, DragEdge::Right, {0, 0, 850, 100}, {0, 0, 850, 500}},
        {kRussian, DragEdge::Bottom, {0, 0, 400, 401}, {0, 0, 681, 401}},
        {kRussian, DragEdge::Left, {0, 0, 700, 900}, {0, 489, 700, 900}},
        {kJapanese, DragEdge::Top, {1000, 0, 1200, 500}, {350, 0, 1200, 500}},
    };
    // Left and Right let the width lead, the other edges and the corners the height. The edge that
    // follows is the right one, or the left one for Top, TopLeft and BottomLeft; for a leading
    // width it is the bottom, or the top for Left. Fractions are cut: Russian at 401 high gives
    // 681.7, so 681 wide, and at 700 wide 411.76, so the top is 900 − 411 = 489.
    for (const Case& c : cases) {
        const WindowRect r = SizingDrag(c.language, c.edge, c.in);
        EXPECT_EQ(r.left, c.out.left) << static_cast<int>(c.edge);
        EXPECT_EQ(r.top, c.out.top) << static_cast<int>(c.edge);
        EXPECT_EQ(r.right, c.out.right) << static_cast<int>(c.edge);
        EXPECT_EQ(r.bottom, c.out.bottom) << static_cast<int>(c.edge);
    }
}

TEST(MonitorClock, CellsOfATime)
{
    using Cells = std::array<int, 5>;
    // A leading zero of the hour is left unlit, one of the minutes is shown. Hour 0 still shows
    // its last digit.
    EXPECT_EQ(ClockCells(9, 5), (Cells{kUnlitCell, 9, kColonCell, 0, 5}));
    EXPECT_EQ(ClockCells(0, 0), (Cells{kUnlitCell, 0, kColonCell, 0, 0}));
    EXPECT_EQ(ClockCells(10, 0), (Cells{1, 0, kColonCell, 0, 0}));
    EXPECT_EQ(ClockCells(23, 59), (Cells{2, 3, kColonCell, 5, 9}));
}

TEST(MonitorClock, CellImages)
{
    const QRgb red = qRgb(255, 0, 0);
    const QRgb darkRed = qRgb(128, 0, 0);
    const QRgb black = qRgb(0, 0, 0);
    auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    for (int i = 0; i < 12; ++i) {
        const QImage image = ClockCellImage(i);
        EXPECT_EQ(image.size(), QSize(13, 23)) << i;
        // The three colours have to add up to all 299 pixels, so a blended or stray colour fails.
        EXPECT_EQ(count(image, red) + count(image, darkRed) + count(image, black), 13 * 23) << i;
        EXPECT_EQ(image.pixel(0, 0), black) << i;
    }
    EXPECT_EQ(count(ClockCellImage(kUnlitCell), red), 0) << "the unlit cell has no lit segment";
    EXPECT_GT(count(ClockCellImage(kUnlitCell), darkRed), 0);
    EXPECT_EQ(count(ClockCellImage(8), darkRed), 0) << "8 lights every segment";
    EXPECT_EQ(count(ClockCellImage(kColonCell), red), 18) << "two dots of 3 × 3";
    EXPECT_LT(count(ClockCellImage(1), red), count(ClockCellImage(7), red));
}

}  // namespace
}  // namespace pallix::yrq::test
