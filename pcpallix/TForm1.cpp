#include "pcpallix/TForm1.h"

#include <QColor>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "forecast/ConvertToPOS.h"
#include "forecast/FilePurge.h"
#include "forecast/ForecastModel.h"
#include "core/Currency.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/MessageFormat.h"
#include "core/Settings.h"
#include "core/SharedConsts.h"
#include "pcpallix/MainWindowCaptions.h"
#include "pcpallix/THelpGroupBox.h"
#include "pcpallix/TForm7.h"
#include "pcpallix/TForm9.h"
#include "pcpallix/TPasswordDlg.h"
#include "languages/LanguageFactory.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Modal.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"
#include "ui/Application.h"
#include "ui/Desktop.h"

using namespace pallix;
namespace fs = std::filesystem;

namespace {

constexpr int kSchedule = 0, kNamesAndMix = 1, kHalfHour = 2, kProductMix = 3, kWarmer = 4, kDataTransfer = 5;
constexpr int kPageTop = 26;
// The client area as designed: the pages are laid out for it.
constexpr int kClientWidth = 792, kClientHeight = 556;
// The main window on a desktop lower than 600 pixels.
constexpr int kSmallWidth = 640, kSmallHeight = 450;
constexpr std::u16string_view kNotAssigned = u"Not Assigned";
const char16_t* const kDevices[] = {u"Kitchen Pallix 1", u"Kitchen Pallix 2", u"Tolvane",
                                    u"Kestrin1",         u"Kestrin2",         u"Marquel"};
const char* const kLanguageItemNames[] = {
    "English1", "Spanish1", "German1", "FrenchCanadian", "Dutch1", "Japanese1", "Sweden1", "Norway1",
    "Russian1", "Korean1", "ChineseTrad1", "ChineseSimp1", "Italian1", "Portuguese1", "Bulgarian1", "Slovak1",
    "Turkey1", "Danish1", "Thai1", "Japanese2", "Czech1", "PortugueseBrazil1", "Hungary1", "Poland1",
    "Romania1", "Switzerland1", "Slovenia1", "Francaise1", "Hebrew1", "Mongolian1"};

MainSettings& Main() { return MainWindowSettings(); }

// Tab font size by language index: the usual type (German's captions, the
// longest, a smaller one); where a language's captions do not fit the strip
// in it, the strip takes the largest smaller type that holds them all, so
// no language's tabs stand in a small type over half an empty strip.
double TabFontSize(int16_t index) { return index == 2 ? 8 : 10; }

// Probes a file as the start-up check does: an existing file must open for
// writing and for reading; a missing one is created (and, unless `keep`,
// removed again). Nothing existing is changed. 0 when the file serves, else
// the errno of the step that failed.
int ProbeFile(const fs::path& path, bool keepNew, std::string_view newContent) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // A read-only file does not open for writing, whoever asks.
        if (IsReadOnly(path)) return EACCES;
        std::FILE* w = std::fopen(path.c_str(), "r+b");
        if (w == nullptr) return errno;
        std::fclose(w);
        std::FILE* r = std::fopen(path.c_str(), "rb");
        if (r == nullptr) return errno;
        std::fclose(r);
        return 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return errno;
    const bool written = newContent.empty() || std::fwrite(newContent.data(), 1, newContent.size(), f) == newContent.size();
    const int error = written ? 0 : (errno != 0 ? errno : EIO);
    std::fclose(f);
    if (!keepNew) fs::remove(path, ec);
    return error;
}

// The start-up check's box text for a file that does not serve: its path,
// the error number and what it means ("Permission denied"), and that the
// program cannot go on.
std::u16string OpenError(const fs::path& path, int error) {
    return FormatMessage(u"%s %s %s %d (%s)\n            %s", Msg(402), WindowsPathText(path), Msg(403), error,
                         std::string_view(std::strerror(error)), Msg(404));
}

// "hh:mm AM" / "hh:mm PM" / "hh:mm" (also "10:30AM") -> minutes; -1 when not a time.
int ChangeOverMinutes(std::u16string_view text) {
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos || colon == 0) return -1;
    auto number = [](std::u16string_view digits, int& out) {
        if (digits.empty() || digits.size() > 2) return false;
        out = 0;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9') return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int hour = 0, minute = 0;
    if (!number(text.substr(0, colon), hour) || colon + 3 > text.size() || !number(text.substr(colon + 1, 2), minute))
        return -1;
    std::u16string rest(text.substr(colon + 3));
    rest.erase(std::remove(rest.begin(), rest.end(), u' '), rest.end());
    for (auto& c : rest) c = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
    if (minute > 59) return -1;
    if (rest.empty()) return hour < 24 ? hour * 60 + minute : -1;
    if (hour < 1 || hour > 12 || (rest != u"AM" && rest != u"PM")) return -1;
    return (hour % 12 + (rest == u"PM" ? 12 : 0)) * 60 + minute;
}

}  // namespace

TForm1::TForm1() {
    SetCaption(u"PC Pallix");
    SetColor(QColor(171, 171, 171));  // the application workspace
    SetBorderStyle(BorderStyle::Single);
    SetClientSize(kClientWidth, kClientHeight);

    TabControl1.SetTabs({u"Manager's Schedule", u"New Product Mix and Sales", u"Half Hour Sales", u"Product Mix",
                         u"Program Warmer", u"Data Transfer"});
    TabControl1.SetFont({.name = {}, .points = 10, .pixels = 0, .bold = false, .italic = false, .underline = true});
    TabControl1.SetHint(u".");
    TabControl1.SetBounds(8, 2, 784, std::max(22, TabControl1.Widget()->sizeHint().height()));
    TabControl1.OnChanging = [this](bool& allow) { TabControl1Changing(allow); };
    TabControl1.OnChange = [this] { TabControl1Change(); };

    for (GroupBox* box : {&ForecastSelectBox, &DeleteForecastBox, &SaveAsBox, &LP2GroupBox}) box->Hide();
    ForecastSelectBox.SetBounds(0, 0, 202, 257);
    DeleteForecastBox.SetBounds(0, 0, 202, 257);
    SaveAsBox.SetBounds(0, 0, 260, 113);
    SaveAsForecastName.SetBounds(8, 36, 120, 24);
    SaveAsForecastName.SetMaxLength(13);
    BuildLabelPrinterBox();

    CmndLineTimer.SetInterval(2000);
    CmndLineTimer.SetEnabled(false);
    CmndLineTimer.OnTimer = [this] { OnCmndLineTimer(); };

    BuildMenus();
    converter_ = std::make_unique<ConvertToPOS>();
    purge_ = std::make_unique<FilePurge>();
    Main().SetMixEditedFlag(false);

    OnCreate = [this] { FormCreate(); };
    OnPaint = [this] { FormPaint(); };
    OnClose = [this](CloseAction& action) { FormClose(action); };
    // A menu bar in a taller script takes its height from the window, not
    // from the pages: the client area keeps its designed size.
    OnResize = [this] {
        if (!IsSmallDesktop() && (ClientWidth() != kClientWidth || ClientHeight() != kClientHeight))
            SetClientSize(kClientWidth, kClientHeight);
    };
    // Function keys typed on a page are the page's: it checks and stores
    // its edits before it switches. The main window takes only the keys
    // that reach it without a page (it has the focus itself).
    KeyPreview = false;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (shift == ssNone && key >= VK_F2 && key <= VK_F7) SelectTabByKey(key);
    };
    CenterOnScreen();
}

TForm1::~TForm1() { ReleaseCurrentLang(); }

void TForm1::BuildMenus() {
    File1.OnClick = [this] { File1Click(); };
    Save1.OnClick = [this] { Save1Click(); };
    Exit1.OnClick = [this] { Exit1Click(); };

    Settings.OnClick = [this] { SettingsClick(); };
    struct PortMenu {
        Item* submenu;
        ItemList* items;
        int controller;
    };
    for (const PortMenu& m : {PortMenu{&Communication1, &ComPortsA, 0}, PortMenu{&Communication0, &ComPortsB, 1},
                              PortMenu{&Communication2, &ComPortsC, 2}}) {
        for (int port = 1; port <= 10; ++port) {
            // Named by port and submenu: Comport11 .. Comport101 (A), Comport12 .. (B), Comport13 .. (C).
            auto item = std::make_unique<Item>(*m.submenu, u"Com port &" + Utf8ToWide(std::to_string(port)),
                                               "Comport" + std::to_string(port) + std::to_string(m.controller + 1));
            Item& ref = *item;
            ref.SetRadioItem(true);
            ref.GroupIndex = m.controller == 2 ? 0 : 50;
            // Controllers A and B take ports 1 to 8 only.
            ref.Tag = (m.controller == 2 || port <= 8) ? port : 0;
            if (ref.Tag == 0) ref.SetEnabled(false);
            const int controller = m.controller;
            ref.OnClick = [this, controller, &ref] { SetComPort(controller, ref); };
            m.items->push_back(std::move(item));
        }
    }
    PurgePOSFileSetting1.SetVisible(false);
    Communication1.OnClick = [this] { CommOnClick(Communication1, Main().GetComPortA()); };
    Communication0.OnClick = [this] { CommOnClick(Communication0, Main().GetComPortB()); };
    Communication2.OnClick = [this] { CommOnClick(Communication2, Main().GetComPortC()); };
    ShowPath1.OnClick = [this] { ShowPath1Click(); };
    ChangeOUTDirectoryLocation1.OnClick = [this] { ChangeOUTDirectoryLocation1Click(); };
    GVTSDirectory1.OnClick = [this] { GVTS_DirectoryClick(); };
    LabelPallix21.OnClick = [this] { LabelPallixSetupClick(); };

    for (int16_t i = 0; i < kLanguageCount; ++i) {
        auto item = std::make_unique<Item>(Language1, LanguageCaption(i), kLanguageItemNames[i]);
        item->GroupIndex = 75;
        item->SetRadioItem(true);
        item->OnClick = [this, i] { SelectLanguage(i); };
        LanguageItems.push_back(std::move(item));
    }
    for (int i : {5, 7}) {  // reached only through the settings file
        LanguageItems[static_cast<std::size_t>(i)]->SetVisible(false);
        LanguageItems[static_cast<std::size_t>(i)]->SetEnabled(false);
    }
    for (int i = 0; i < static_cast<int>(kCurrencyCount); ++i) {
        auto item = std::make_unique<Item>(Currency1, CurrencyFor(i).menuCaption);
        item->SetRadioItem(true);
        const auto index = static_cast<int16_t>(i);
        item->OnClick = [this, index] { CurrencySelect(index); };
        CurrencyItems.push_back(std::move(item));
    }
    for (int i : {4, 5}) CurrencyItems[static_cast<std::size_t>(i)]->SetVisible(false);  // settings file only
    int group = 10;
    for (Item* item : {&MoDayYear1, &DayMoYear1, &YearMoDay1}) {
        item->GroupIndex = group++;
        const int g = item->GroupIndex;
        item->OnClick = [this, g] { FormatDate(g); };
    }
    N12HourFormat1.GroupIndex = 12;
    N24HourFormat1.GroupIndex = 24;
    N12HourFormat1.OnClick = [this] { FormatHour(12); };
    N24HourFormat1.OnClick = [this] { FormatHour(24); };
    Fahrenheit1.AutoCheck = Celsius1.AutoCheck = true;
    Fahrenheit1.OnClick = [this] { TempaUnits1Click(0); };
    Celsius1.OnClick = [this] { TempaUnits1Click(1); };
    int position = 0;
    for (Item* item : {&KPEnabled1, &KPEnabled2, &KPEnabled3}) {
        item->SetRadioItem(true);
        item->AutoCheck = true;
        const int p = position++;
        item->OnClick = [this, p] { KP2Enabled(p); };
    }

    Tools1.OnClick = [this] { Tools1Click(); };
    EraseIgnoreFile1.OnClick = [this] { EraseIgnoreFile1Click(); };
    EditIgnoreFile1.OnClick = [this] {
        if (hooks.editIgnoreFile) hooks.editIgnoreFile();
    };
    // Named by warmer and submenu: Warmer11 .. Warmer91 (clear), ..2 (copy), ..3 (paste).
    auto warmers = [](Item& parent, ItemList& list, int menu, const std::function<void(int)>& click) {
        for (int w = 0; w < 9; ++w) {
            auto item = std::make_unique<Item>(parent, u"Warmer " + Utf8ToWide(std::to_string(w + 1)),
                                               "Warmer" + std::to_string(w + 1) + std::to_string(menu));
            item->OnClick = [click, w] { click(w); };
            list.push_back(std::move(item));
        }
    };
    warmers(ClearWarmer1, ClearWarmerItems, 1, [this](int w) { ClearWarmer(w); });
    warmers(SelectWarmerToCopy1, CopyWarmerItems, 2, [this](int w) { WarmerCClick(w); });
    warmers(SelectWarmerToPaste1, PasteWarmerItems, 3, [this](int w) { WarmerPClick(w); });
    ClearAllWarmers1.OnClick = [this] { ClearWarmer(9); };
    CopyDP2ConfigurationtoDP31.OnClick = [this] { CopyDP2ConfigurationtoDP31Click(); };
    EditManagerNames1.OnClick = [this] {
        if (hooks.showManagerNames) hooks.showManagerNames();
    };
    EditOpenClose.OnClick = [this] {
        if (hooks.showStoreHours) hooks.showStoreHours();
    };
    for (int k = 1; k <= 14; ++k) {
        auto item = std::make_unique<Item>(CopySchedule1, k == 14 ? u"All Days" : u"Day");
        item->OnClick = [this, k] { CopyDayClick(k); };
        CopyDayItems.push_back(std::move(item));
        auto go = std::make_unique<Item>(GotoDate1, u"Day");
        go->OnClick = [this, k] { GoToDayClick(k); };
        GoToDayItems.push_back(std::move(go));
    }
    CopySchedule1.OnClick = [this] { CopySchedule1Click(); };
    GotoDate1.OnClick = [this] { GotoDate1Click(); };
    GetForecast1.OnClick = [this] {
        if (hooks.getForecast && Gate()) hooks.getForecast();
    };
    struct Upgrade {
        Item* submenu;
        ItemList* items;
    };
    for (const Upgrade& u : {Upgrade{&KPUpgradeA, &UpgradeItemsA}, Upgrade{&KPUpgradeB, &UpgradeItemsB},
                             Upgrade{&KPUpgradeC, &UpgradeItemsC}}) {
        for (int d = 0; d < 6; ++d) {
            auto item = std::make_unique<Item>(*u.submenu, kDevices[d]);
            item->OnClick = [this, d] { OnClickUpgrades(d); };
            u.items->push_back(std::move(item));
        }
        const std::string name = u.submenu->Name;
        u.submenu->OnClick = [this, name] { OnClickUpgradeDevice(name); };
    }
    RunCmndLine1.SetVisible(false);
    RunCmndLine1.OnClick = [this] { OnClickRundCmdLine(); };
    CommunicationTest1.OnClick = [this] { CommunicationTest(); };

    BuildForecastBoxes();

    About1.OnClick = [this] { About1Click(); };
    Ab2.OnClick = [this] { Ab2Click(); };
}

TForm1::Item* TForm1::FindItem(std::string_view name) const {
    std::function<Item*(Item&)> find = [&](Item& item) -> Item* {
        if (item.Name == name) return &item;
        for (int i = 0; i < item.Count(); ++i)
            if (Item* found = find(item.Item(i))) return found;
        return nullptr;
    };
    for (int i = 0; i < MainMenu1.Count(); ++i)
        if (Item* found = find(MainMenu1.Item(i))) return found;
    return nullptr;
}

bool TForm1::SetMainCaption(std::string_view name, std::u16string_view text) {
    if (Item* item = FindItem(name)) {
        item->SetCaption(text);
        return true;
    }
    const std::pair<std::string_view, GroupBox*> boxes[] = {{"ForecastSelectBox", &ForecastSelectBox},
                                                            {"DeleteForecastBox", &DeleteForecastBox},
                                                            {"SaveAsBox", &SaveAsBox},
                                                            {"LP2GroupBox", &LP2GroupBox}};
    for (const auto& [boxName, box] : boxes)
        if (boxName == name) {
            box->SetCaption(text);
            return true;
        }
    return SetForecastCaption(name, text);
}

void TForm1::ApplyCatalogueCaptions() {
    const std::vector<std::u16string> tabs = CatalogueTabTexts();
    if (TabControl1.Tabs() != tabs) {
        const int index = TabControl1.TabIndex();
        TabControl1.SetTabs(tabs);
        TabControl1.SetTabIndex(index);
    }
    for (const MainCaption& c : MainWindowCaptions()) SetMainCaption(c.control, c.text);
    TabControl1.SetFontSize(TabFontSize(Main().GetLanguageIndex()));
}

void TForm1::SetPages(SchedulePage& schedule, MainPage& namesAndMix, HalfHourPage& halfHour, MainPage& productMix,
                      WarmerPage& warmer, MainPage& dataTransfer) {
    pages_ = {&schedule, &namesAndMix, &halfHour, &productMix, &warmer, &dataTransfer};
    schedule_ = &schedule;
    halfHour_ = &halfHour;
    warmer_ = &warmer;
}

void TForm1::SetDialogs(THelpGroupBox& help, TPasswordDlg& password, TForm9& posFolder) {
    help_ = &help;
    password_ = &password;
    posFolder_ = &posFolder;
}

void TForm1::Terminate(int code) {
    if (hooks.terminate)
        hooks.terminate(code);
    else
        Application::Terminate(code);
}

// ---------------------------------------------------------------------------
// Start-up

void TForm1::FormCreate() {
    const fs::path ini = SettingsFilePath();
    IniFile file = OpenSettings(ini);
    // A file that cannot even be created is reported by the settings
    // loader. One that is there but cannot be written ends the start at
    // once with the start-up check's box, in the installation's language:
    // every command keeps its setting in this file, none could.
    if (!file.WriteString("Version", "Number", VersionText) && !SettingsFileMissing(ini)) {
        const int error = file.LastError();
        SetLanguage(static_cast<int16_t>(pallix::ReadLanguageSetting(file)));
        RefuseStart(OpenError(ini, error), u"File Write Error");
        return;
    }
    Main().SetPallixModeFlag(pallix::ReadPallixMode(file));
    ReadBoolWriteBack(ini, "Dual Temp PHU", "Setting", true);
    const int controllers = ReadIntWriteBack(ini, pcpallix_ini::kMultiSerialPorts, pcpallix_ini::kSetting, 1);
    ReadBoolWriteBack(ini, pcpallix_ini::kTemperature, pcpallix_ini::kSetting, false);
    ReadBoolWriteBack(ini, "Warmer Type", "Setting", false);
    const bool purge = file.ReadInt("POS File Purge", "Settings", 1) != 0;
    file.WriteInt("POS File Purge Setting", "Setting", purge ? 1 : 0);

    TabControl1.SetFont({.name = {}, .points = 7, .pixels = 0, .bold = false, .italic = false, .underline = true});
    purge_->PurgeLaborCfg();
    purge_->PurgePosFiles();
    if (!Main().GetPallixMode()) converter_->ConvertFiles();

    if (!IsSmallDesktop()) {
        SetClientSize(kClientWidth, kClientHeight);
        CenterOnScreen();
    } else {
        SmallDesktopGeometry(std::min(DesktopWidth() - 40, kSmallWidth), DesktopHeight() - 115);
    }
    MenusByControllers(controllers);
}

// A desktop lower than 600 pixels: the window sits in the top left corner
// within 640 x 450 and scrolls its client area (the pages set the ranges).
void TForm1::SmallDesktopGeometry(int width, int height) {
    SetSizeConstraints(0, kSmallHeight, kSmallWidth, kSmallHeight);
    SetBounds(0, 0, std::clamp(width, 1, kSmallWidth), std::clamp(height, kSmallHeight, kSmallHeight));
    HorzScrollBar.SetVisible(true);
    VertScrollBar.SetVisible(true);
    HorzScrollBar.SetRange(ClientWidth());
    VertScrollBar.SetRange(ClientHeight());
    HorzScrollBar.SetIncrement(5);
    VertScrollBar.SetIncrement(5);
}

void TForm1::MenusByControllers(int controllers) {
    controllers_ = controllers;
    CaptionControllerMenus();
    switch (controllers) {
    case 1:
        for (Item* i : {&Communication0, &Communication2, &KPUpgradeB, &KPUpgradeC}) {
            i->SetEnabled(false);
            i->SetVisible(false);
        }
        KPEnabled1.SetChecked(true);
        CommunicationTest1.SetEnabled(true);
        CommunicationTest1.SetVisible(true);
        break;
    case 2:
        KPEnabled2.SetChecked(true);
        for (Item* i : {&Communication2, &KPUpgradeC, &CommunicationTest1}) {
            i->SetEnabled(false);
            i->SetVisible(false);
        }
        break;
    case 3:
        KPEnabled3.SetChecked(true);
        CommunicationTest1.SetEnabled(false);
        CommunicationTest1.SetVisible(false);
        break;
    default: break;
    }
}

bool TForm1::RefuseStart(const std::u16string& text, const std::u16string& caption) {
    ShowMessageBox(text, caption, MB_OK);
    Terminate(1);
    return false;
}

bool TForm1::CheckStartupFiles() {
    const fs::path ini = SettingsFilePath();
    if (const int error = ProbeFile(ini, false, {})) return RefuseStart(OpenError(ini, error), u"File Open Read Error");
    const fs::path out = FromAnsiWindowsPath(ReadPosFileDirectory());
    if (ProbeFile(out / "OutTest.txt", false, {}) != 0)
        return RefuseStart(FormatMessage(u"%s\n   %s", Msg(406), Msg(404)), u"File Open Read Error");
    if (hooks.checkForSpecialDay) hooks.checkForSpecialDay();
    const fs::path ignore = ResolveCase(ProgramFolder() / "Ignore.txt");
    if (const int error = ProbeFile(ignore, true, std::string_view("\0", 1)))
        return RefuseStart(OpenError(ignore, error), Msg(405));
    const fs::path labor = ResolveCase(ProgramFolder() / "LaborCfg.txt");
    if (const int error = ProbeFile(labor, false, {})) return RefuseStart(OpenError(labor, error), Msg(405));
    return true;
}

std::string TForm1::ReadPosFileDirectory() const {
    return pallix::ReadPosFileDirectory(IniFile(SettingsFilePath()));
}

void TForm1::FormPaint() {
    // A paint that arrives while a box of this handler is open waits for
    // the next one: the first-paint block must run once only.
    if (painting_) return;
    painting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{painting_};

    for (GroupBox* box : {&ForecastSelectBox, &DeleteForecastBox, &SaveAsBox, &LP2GroupBox}) box->SetBounds(0, 0, box->Width(), box->Height());
    SaveAsForecastName.SetMaxLength(13);

    if (!firstPaintDone_) {
        // The pages go into the main window before anything can show a box:
        // a page brought forward behind a box is never a loose window.
        // On a small desktop the pages keep the sizes they chose.
        const int top = TabControl1.Top() + TabControl1.Height();
        if (IsSmallDesktop()) SmallDesktopGeometry(kSmallWidth, kSmallHeight);
        for (int tab : {kProductMix, kNamesAndMix, kDataTransfer, kWarmer, kHalfHour, kSchedule}) {
            if (pages_[static_cast<std::size_t>(tab)] == nullptr) continue;
            Form& page = Page(tab)->PageForm();
            page.Dock(*this, 0, std::max(top, kPageTop));
            if (!IsSmallDesktop()) {
                // A page takes the main window's place: its limits as a
                // window of its own no longer apply.
                page.SetSizeConstraints(0, 0, 0, 0);
                page.SetBounds(0, std::max(top, kPageTop), ClientWidth(), ClientHeight() - std::max(top, kPageTop));
            }
        }
        if (!CheckStartupFiles()) return;
        pallix::Forecast().LoadDataFiles();
        if (hooks.scanForecastFiles) hooks.scanForecastFiles();
        titlePrefix_ = Msg(231);
        const std::u16string dayPart = Main().GetCurrentDayPart();
        if (dayPart != Msg(0) && dayPart != Msg(1) && dayPart != Msg(2)) {
            ScrollTo(0, 0);
            const int first = Main().GetPallixMode() ? kDataTransfer : kSchedule;
            TabControl1.SetTabIndex(first);
            if (pages_[static_cast<std::size_t>(first)] != nullptr) {
                Form& page = Page(first)->PageForm();
                page.Show();
                page.BringToFront();
                CurrentPage = &page;
            }
            const std::string& date = Main().GetDateFormat();
            MoDayYear1.SetChecked(date == "mm/dd/yyyy");
            DayMoYear1.SetChecked(date == "dd.mm.yyyy");
            YearMoDay1.SetChecked(date != "mm/dd/yyyy" && date != "dd.mm.yyyy");
            const bool twelve = Main().GetTimeFormat();
            N12HourFormat1.SetChecked(twelve);
            N24HourFormat1.SetChecked(!twelve);
            if (halfHour_ != nullptr) {
                halfHour_->SetLabelLength(twelve ? 8 : 5);
                halfHour_->CalcDayPartSales();
            }
        }
        // The tabs and menus speak the catalogue from the first paint on,
        // not only once the schedule page or Names and Mix is shown.
        if (hooks.applyLanguage) hooks.applyLanguage();
        Main().SetCurrentDayPart(Msg(0));
        firstPaintDone_ = true;
        Main().SetLastFileLoaded(
            pallix::ReadLastFileLoaded(IniFile(SettingsFilePath())));
    }

    CheckPortAtPaint(0);
    CheckPortAtPaint(1);
    ShowCaptions();
    SetLanguageMarks();
    SetCurrencyMarks();
}

void TForm1::CheckPortAtPaint(int controller) {
    const int16_t port = controller == 0 ? Main().GetComPortA() : Main().GetComPortB();
    int16_t shown = port;
    if (port > 8) {
        MsgBoxOK(nullptr, FormatMessage(u"%s%d", Msg(228), static_cast<int>(port)), Msg(27));
        SetFocus();
        shown = 4;
        if (controller == 0)
            Main().SetComPortA(4);
        else
            Main().SetComPortB(4);
    }
    ItemList& items = controller == 0 ? ComPortsA : ComPortsB;
    items[static_cast<std::size_t>(shown - 1)]->SetChecked(true);
}

void TForm1::SetLanguageMarks() {
    for (std::size_t i = 0; i < LanguageItems.size(); ++i)
        if (i != 27) LanguageItems[i]->SetChecked(false);
    LanguageItems[1]->SetCaption(u"Espa\u00f1ol (Spanish)");
    const int16_t index = Main().GetLanguageIndex();
    TabControl1.SetFontSize(TabFontSize(index));
    TabControl1.SetHint(Msg(98));
    LanguageItems[static_cast<std::size_t>(LanguageMenuItem(index))]->SetChecked(true);
}

std::u16string TForm1::RestaurantNumber() const {
    std::u16string number =
        ToWide(yrq_ini::ReadStoreNumber(IniFile(yrq_ini::FileBesideProgram()), FromWide(kNotAssigned)));
    if (number == kNotAssigned) return number;
    // "R" + seven digits: the letter goes, a leading 9 reads as 0. A value
    // too short for that is shown as it is.
    if (!number.empty()) number.erase(0, 1);
    if (!number.empty() && number[0] == u'9') number[0] = u'0';
    return number;
}

std::u16string TForm1::ForecastName() const {
    const std::string path = Main().GetLastFileLoaded();
    const std::string folder = ReadPosFileDirectory();
    if (folder.empty() || path.find(folder) == std::string::npos) return ToWide(path);
    const std::size_t start = folder.size() + 1;
    if (start >= path.size()) return {};
    const std::string rest = path.substr(start);
    // The file name without its four-character extension; a rest too short
    // to carry one is shown as it is.
    if (rest.size() < 4) return ToWide(rest);
    return ToWide(rest.substr(0, rest.size() - 4));
}

void TForm1::ShowCaptions() {
    Forecast.SetCaption(Msg(260));
    CaptionControllerMenus();
    UpdateTitle();
}

// "Forecast" is the catalogue's word; the catalogues have none for "Restaurant".
void TForm1::UpdateTitle() {
    const std::u16string forecast = Msg(229);
    SetCaption(titlePrefix_ + u"    Restaurant: " + RestaurantNumber() + u"    " +
               (forecast.empty() ? std::u16string(u"Forecast") : forecast) + u": " + ForecastName());
}

// ---------------------------------------------------------------------------
// Closing

void TForm1::SaveAllSettings() {
    if (hooks.saveSettings) {
        hooks.saveSettings();
        return;
    }
    const ForecastModel& model = pallix::Forecast();
    DataHubSettings hub;
    hub.workingDirectory = model.GetWorkingDirectory();
    hub.windowsSystemDirectory = model.GetWindowsSystemDirectory();
    hub.windowsDirectory = model.GetWindowsDirectoryPath();
    hub.posFileDirectory = model.GetPosFileDirectory();
    hub.posFilePurge = model.GetPosFilePurge();
    hub.corporateInstallation = model.IsCorporateInstallation() ? 1 : 0;
    SaveSettings(SettingsFilePath(), hub);
}

bool TForm1::SaveDataFiles() {
    const bool format = pallix::Forecast().SaveKPFormat();
    const bool ignore = pallix::Forecast().SaveIgnoreFile();
    // A settings file that cannot be written (a full disk) is told in the
    // standard error box, as every settings command tells it, and counts
    // as a save that failed.
    bool settings = true;
    try {
        SaveAllSettings();
    } catch (const SettingsWriteError& error) {
        ShowErrorBox(Utf8ToWide(error.what()));
        settings = false;
    }
    return format && ignore && settings;
}

void TForm1::StoreShownPage() {
    for (MainPage* page : pages_) {
        if (page == nullptr || page == schedule_ || !page->PageForm().Visible()) continue;
        page->StoreGridEdits();
    }
}

bool TForm1::StoreScheduleForSaving() {
    if (schedule_ == nullptr) return false;
    if (schedule_->PageForm().Visible()) schedule_->StoreGridEdits();
    // What a day change or a tab change refuses is never written either.
    return !(schedule_->WasShown() && !Main().GetPallixMode() && schedule_->ValidateSchedule() > 0);
}

void TForm1::Exit1Click() {
    if (schedule_ != nullptr && schedule_->PageForm().Visible()) {
        MsgBoxYesNoCancel(nullptr, Msg(69), Msg(28));
        const int answer = TForm7::GetResult();
        if (answer == AppYes) {
            // The program stays: the day can be mended, or the schedule
            // that could not be written (its box said why) saved again.
            if (!StoreScheduleForSaving() || !schedule_->SaveLaborCfg()) {
                SetFocus();
                return;
            }
        } else if (answer != AppNo) {  // Cancel, or a box closed unanswered
            SetFocus();
            return;
        }
    }
    StoreShownPage();
    MsgBoxYesNoCancel(nullptr, Msg(65), Msg(28));
    const int answer = TForm7::GetResult();
    if (answer == AppYes) {
        // A plan that could not be written stays in the program (its box
        // said why): ending now would lose it.
        if (!SaveDataFiles()) {
            SetFocus();
            return;
        }
        Terminate(0);
    } else if (answer == AppNo) {
        Terminate(0);
    } else {
        SetFocus();
    }
}

void TForm1::FormClose(CloseAction& action) {
    // Before the first paint has loaded the plan there is nothing to save,
    // and nothing to ask: a close (a closing request while a box of the
    // start is open) ends the program. A start that failed keeps its exit
    // code once its box has gone.
    if (!firstPaintDone_) {
        Terminate(0);
        return;
    }
    if (schedule_ != nullptr && schedule_->PageForm().Visible()) {
        MsgBoxYesNo(nullptr, Msg(69), Msg(28));
        if (TForm7::GetResult() == AppYes) {
            if (!StoreScheduleForSaving() || !schedule_->SaveLaborCfg()) {
                action = CloseAction::None;
                SetFocus();
                return;
            }
        }
    }
    StoreShownPage();
    MsgBoxYesNo(nullptr, Msg(65), Msg(28));
    if (TForm7::GetResult() == AppYes && !SaveDataFiles()) {
        action = CloseAction::None;
        SetFocus();
        return;
    }
    Terminate(0);
}

void TForm1::Save1Click() {
    StoreShownPage();
    OpenSettings(SettingsFilePath()).WriteInt("KPFormat Update", "Flag", 1);
    SaveDataFiles();
    if (StoreScheduleForSaving()) schedule_->SaveLaborCfg();
}

// ---------------------------------------------------------------------------
// Pages

void TForm1::ShowTab(int tab) {
    for (int t = 0; t < 6; ++t) {
        if (pages_[static_cast<std::size_t>(t)] == nullptr || t == tab) continue;
        Page(t)->PageForm().Hide();
    }
    if (pages_[static_cast<std::size_t>(tab)] == nullptr) return;
    Form& page = Page(tab)->PageForm();
    // A copied warmer is pasted on the page it was copied from: another
    // page forgets it. (Not at every paint of this window: under this
    // window system closing a menu repaints it, which would forget the copy
    // between Copy and Paste.)
    if (CurrentPage != &page) Main().SetWarmerCopySelected(false);
    CurrentPage = &page;
    page.Show();
    page.BringToFront();
}

void TForm1::EnableInstallationMenus(bool enable) {
    for (Item* item : {&Currency1, &Language1, &DateFormat1, &TimeFormat1}) item->SetEnabled(enable);
}

void TForm1::TabControl1Changing(bool& allowChange) {
    ScrollTo(0, 0);
    scheduleSavedOnLeave_ = false;
    if (schedule_ != nullptr && schedule_->PageForm().Visible()) {
        // The schedule is checked before it is written, and written once.
        if (schedule_->WasShown() && !Main().GetPallixMode() && schedule_->ValidateSchedule() > 0) {
            SetFocus();
            allowChange = false;
            return;
        }
        schedule_->StoreGridEdits();
        schedule_->SaveLaborCfg();
        scheduleSavedOnLeave_ = true;
        allowChange = true;
        return;
    }
    if (pages_[kNamesAndMix] != nullptr && !Page(kNamesAndMix)->DayPartEnabled()) {
        allowChange = false;
        return;
    }
    switch (TabControl1.TabIndex()) {
    case kNamesAndMix:
        Page(kNamesAndMix)->StoreGridEdits();
        Main().SetCurrentDayPart(Page(kNamesAndMix)->DayPartCaption());
        break;
    case kHalfHour: Page(kHalfHour)->StoreGridEdits(); break;
    case kProductMix:
        Page(kProductMix)->StoreGridEdits();
        Main().SetCurrentDayPart(Page(kProductMix)->DayPartCaption());
        break;
    case kWarmer: Main().SetCurrentDayPart(Page(kWarmer)->DayPartCaption()); break;
    default: break;
    }
}

void TForm1::TabControl1Change() {
    const bool savedOnLeave = scheduleSavedOnLeave_;
    scheduleSavedOnLeave_ = false;
    for (GroupBox* box : {&ForecastSelectBox, &DeleteForecastBox, &SaveAsBox}) box->Hide();
    forecastBoxOpen_ = 0;
    ScrollTo(0, 0);
    const int tab = TabControl1.TabIndex();
    if (tab != kSchedule && schedule_ != nullptr && schedule_->WasShown() && !Main().GetPallixMode() &&
        !savedOnLeave) {
        if (schedule_->ValidateSchedule() > 0) {
            SetFocus();
            TabControl1.SetTabIndex(kSchedule);
            return;
        }
        schedule_->StoreGridEdits();
        schedule_->SaveLaborCfg();
    }
    if (pages_[kNamesAndMix] != nullptr && Page(kNamesAndMix)->PageForm().Visible() &&
        !Page(kNamesAndMix)->DayPartEnabled())
        return;
    Currency1.SetEnabled(true);
    if (help_ != nullptr) help_->Hide();
    ShowTab(tab);
    if (help_ != nullptr && help_->IsHelpOpen() && pages_[static_cast<std::size_t>(tab)] != nullptr)
        Page(tab)->WhatDoIDoNow();
    EnableInstallationMenus(tab == kSchedule);
    if (CurrentPage != nullptr) CurrentPage->SetFocus();
}

void TForm1::SelectTabByKey(uint16_t key) {
    ScrollTo(0, 0);
    if (pages_[kNamesAndMix] != nullptr && !Page(kNamesAndMix)->DayPartEnabled()) return;
    if (key >= VK_F2 && key <= VK_F7) {
        const int tab = key - VK_F2;
        ShowTab(tab);
        EnableInstallationMenus(tab == kSchedule);
        TabControl1.SetTabIndex(tab);
        TabControl1.Repaint();
    }
    if (CurrentPage != nullptr) CurrentPage->SetFocus();
}

void TForm1::ReshowCurrentPage() {
    const int tab = TabControl1.TabIndex();
    if (tab < 0 || tab > 5 || pages_[static_cast<std::size_t>(tab)] == nullptr) return;
    Page(tab)->FormShow();
}

// ---------------------------------------------------------------------------
// Settings menu

bool TForm1::Gate() { return password_ != nullptr && password_->Gate(); }

void TForm1::File1Click() {
    if (hooks.closeForecastBoxes) hooks.closeForecastBoxes();
}

void TForm1::SettingsClick() {
    File1Click();
    if (schedule_ != nullptr) schedule_->HidePickList();
    if (pallix::Forecast().IsCorporateInstallation()) ChangeUserOUTLocation1.SetEnabled(false);
    if (!Main().GetLanguageEnable()) Language1.SetVisible(false);
}

void TForm1::CommOnClick(Item& submenu, int16_t port) {
    if (port >= 1 && port <= submenu.Count()) submenu.Item(port - 1).SetChecked(true);
}

void TForm1::RecheckPort(int controller) {
    ItemList& items = controller == 0 ? ComPortsA : controller == 1 ? ComPortsB : ComPortsC;
    const int16_t port = controller == 0 ? Main().GetComPortA() : controller == 1 ? Main().GetComPortB()
                                                                                  : Main().GetComPortC();
    for (auto& item : items) item->SetChecked(false);
    if (port >= 1 && port <= 10) items[static_cast<std::size_t>(port - 1)]->SetChecked(true);
}

void TForm1::SetComPort(int controller, Item& item) {
    if (!Gate()) {
        RecheckPort(controller);
        return;
    }
    const auto port = static_cast<int16_t>(item.Tag);
    if (controller == 0) Main().SetComPortA(port);
    if (controller == 1) Main().SetComPortB(port);
    if (controller == 2) Main().SetComPortC(port);
    SaveComPorts(SettingsFilePath());
    RecheckPort(controller);
}

void TForm1::ShowPath1Click() { Path1.SetCaption(ToWide(pallix::Forecast().GetPosFileDirectory())); }

void TForm1::ChangeOUTDirectoryLocation1Click() {
    if (posFolder_ == nullptr) return;
    posFolder_->SetLeft((DesktopWidth() - posFolder_->Width()) / 2);
    posFolder_->SetTop((DesktopHeight() - posFolder_->Height()) / 2);
    posFolder_->ShowModal();
}

void TForm1::GVTS_DirectoryClick() {
    ModalRequest request;
    request.kind = ModalKind::OpenFile;
    request.filter = u"GVTS files (*.xls,*.xlsm)|*.xls;*.xlsm";
    // The dialog opens in the stored workbook folder.
    if (const std::string folder = Main().GetGVTSDirectory(); !folder.empty())
        request.initialFolder = FromAnsiWindowsPath(folder);
    const ModalAnswer answer = pallix::Modal().Ask(request);
    const bool chosen = answer.code == IDOK && !answer.path.empty();
    if (chosen) {
        // Kept, like every name in the settings, in the ANSI code page.
        const std::string path = Utf8ToAnsi(ToWindowsPath(answer.path));
        const std::size_t slash = path.find_last_of('\\');
        const std::size_t cut = slash == std::string::npos ? 0 : slash + 1;
        Main().SetGVTSFileName(path.substr(cut));
        Main().SetGVTSDirectory(path.substr(0, cut));
        Main().SetGVTSFlag(true);
        OpenSettings(SettingsFilePath()).WriteString("GVTS", "Directory", Main().GetGVTSDirectory());
    } else {
        ShowMessageBox(u"GVTS File not selected\nGVTS functions will be\ndisabled until the\ncorrect file is selected",
                       u"GVTS Files", MB_OK);
        Main().SetGVTSFlag(false);
    }
    if (hooks.workbookChosen) hooks.workbookChosen(chosen);
}


void TForm1::SelectLanguage(int16_t position) {
    if (!Gate()) {
        SetLanguageMarks();
        return;
    }
    SetLanguage(position);
    TabControl1.SetHint(Msg(98));
    ScrollTo(0, 0);
    if (hooks.applyLanguage) hooks.applyLanguage();
    // The program's name in the title and the menu bar speak the new
    // language at once, not from some later paint on.
    if (firstPaintDone_) titlePrefix_ = Msg(231);
    ShowCaptions();
    ReshowCurrentPage();
    SaveAllSettings();
    SetLanguageMarks();
}

void TForm1::SetCurrencyMarks() {
    const auto checked = static_cast<std::size_t>(CurrencyMenuItem(Main().GetCurrencyIndex()));
    for (std::size_t i = 0; i < CurrencyItems.size(); ++i) CurrencyItems[i]->SetChecked(i == checked);
}

void TForm1::CurrencySelect(int16_t position) {
    if (!Gate()) {
        SetCurrencyMarks();
        return;
    }
    ApplyCurrency(position);
    SetCurrencyMarks();
    if (hooks.applyLanguage) hooks.applyLanguage();
    ReshowCurrentPage();
    SaveAllSettings();
}

void TForm1::FormatDate(int groupIndex) {
    if (!Gate()) return;
    static constexpr std::string_view kFormats[] = {"mm/dd/yyyy", "dd.mm.yyyy", "yyyy-mm-dd"};
    Item* items[] = {&MoDayYear1, &DayMoYear1, &YearMoDay1};
    const int i = std::clamp(groupIndex - 10, 0, 2);
    for (Item* item : items) item->SetChecked(false);
    items[i]->SetChecked(true);
    Main().SetDateFormat(kFormats[i]);
    SaveAllSettings();
    if (CurrentPage != nullptr) {
        CurrentPage->Hide();
        CurrentPage->Show();
    }
}

void TForm1::FormatHour(int groupIndex) {
    if (!Gate()) return;
    const bool twelve = groupIndex == 12;
    N12HourFormat1.SetChecked(twelve);
    N24HourFormat1.SetChecked(!twelve);
    Main().SetTimeFormat(twelve);
    if (halfHour_ != nullptr) halfHour_->SetLabelLength(twelve ? 8 : 5);
    ForecastModel& model = pallix::Forecast();
    model.FillHalfHourLabels(twelve);
    // The recalled forecast keeps its change-over time, in the new form.
    const int minutes = ChangeOverMinutes(model.StoredChangeOverTime());
    if (minutes < 0) {
        model.SetDefaultChangeOverTime();
    } else {
        char text[16];
        if (twelve) {
            const int hour = (minutes / 60) % 12 == 0 ? 12 : (minutes / 60) % 12;
            std::snprintf(text, sizeof text, "%02d:%02d %s", hour, minutes % 60, minutes >= 720 ? "PM" : "AM");
        } else {
            std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
        }
        model.SetChangeOverTime(Utf8ToWide(text));
    }
    if (schedule_ != nullptr) {
        schedule_->StoreGridEdits();
        schedule_->FillTimeLists(twelve);
    }
    if (hooks.fillStoreHoursTimeLists) hooks.fillStoreHoursTimeLists(twelve);
    if (CurrentPage != nullptr) {
        CurrentPage->Hide();
        CurrentPage->Show();
    }
    SaveAllSettings();
}

void TForm1::TempaUnits1Click(int position) {
    const bool celsius = position == 1;
    IniFile file = OpenSettings(SettingsFilePath());
    pallix::WriteCelsius(file, celsius);
    if (hooks.setCelsius) hooks.setCelsius(celsius);
    Fahrenheit1.SetChecked(!celsius);
    Celsius1.SetChecked(celsius);
}

void TForm1::KP2Enabled(int position) {
    const fs::path ini = SettingsFilePath();
    if (!Gate()) {
        const int stored = pallix::ReadMultiSerialPorts(IniFile(ini), 1);
        for (Item* item : {&KPEnabled1, &KPEnabled2, &KPEnabled3}) item->SetChecked(false);
        if (stored >= 1 && stored <= 3) (stored == 1 ? KPEnabled1 : stored == 2 ? KPEnabled2 : KPEnabled3).SetChecked(true);
        return;
    }
    IniFile file = OpenSettings(ini);
    pallix::WriteMultiSerialPorts(file, position + 1);
}

// ---------------------------------------------------------------------------
// Tools menu

void TForm1::Tools1Click() {
    const KeepMainScroll keep;
    File1Click();
    if (schedule_ != nullptr) schedule_->HidePickList();
    auto shown = [this](int tab) {
        return pages_[static_cast<std::size_t>(tab)] != nullptr && Page(tab)->PageForm().Visible();
    };
    const bool ignoreOk = shown(kNamesAndMix) && Page(kNamesAndMix)->DayPartEnabled() &&
                          pallix::Forecast().GetIgnoreCount() >= 2;
    EraseIgnoreFile1.SetEnabled(ignoreOk);
    EditIgnoreFile1.SetEnabled(ignoreOk && static_cast<bool>(hooks.editIgnoreFile));
    const bool warmerPage = shown(kWarmer) && warmer_ != nullptr && warmer_->OffersWarmerCommands();
    ClearWarmer1.SetEnabled(warmerPage);
    ClearAllWarmers1.SetEnabled(warmerPage);
    SelectWarmerToCopy1.SetEnabled(warmerPage);
    SelectWarmerToPaste1.SetEnabled(warmerPage && Main().GetWarmerCopySelected());
    const std::u16string dayPart = Main().GetCurrentDayPart();
    CopyDP2ConfigurationtoDP31.SetEnabled(warmerPage && (dayPart == Msg(1) || dayPart == Msg(2)));
    EditOpenClose.SetEnabled(static_cast<bool>(hooks.showStoreHours));
    const bool schedulePage = shown(kSchedule);
    EditManagerNames1.SetEnabled(schedulePage && static_cast<bool>(hooks.showManagerNames));
    CopySchedule1.SetEnabled(schedulePage);
    GotoDate1.SetEnabled(schedulePage);
    for (auto& item : GoToDayItems) item->SetEnabled(true);
    GetForecast1.SetEnabled(static_cast<bool>(hooks.getForecast));
    const bool devices = hooks.setDeviceIndex && hooks.showDeviceUpdate;
    for (ItemList* list : {&UpgradeItemsA, &UpgradeItemsB, &UpgradeItemsC})
        for (auto& item : *list) item->SetEnabled(devices);
    RunCmndLine1.SetEnabled(Main().GetPallixMode());
    RunCmndLine1.SetVisible(Main().GetPallixMode());
    if (!hooks.communicationTest) CommunicationTest1.SetEnabled(false);
}

void TForm1::EraseIgnoreFile1Click() {
    MsgBoxYesNo(nullptr, Msg(66), Msg(28));
    if (TForm7::GetResult() == AppYes) pallix::Forecast().EraseIgnoreList();
    SetFocus();
}

void TForm1::ClearWarmer(int warmer) {
    const KeepMainScroll keep;
    if (warmer_ == nullptr || !Gate()) return;
    Main().SetWarmerToClear(static_cast<uint16_t>(warmer));
    warmer_->ClearWarmers();
}

void TForm1::WarmerCClick(int warmer) {
    const KeepMainScroll keep;
    Main().SetCopiedWarmer(static_cast<int16_t>(warmer));
    const std::u16string dayPart = Main().GetCurrentDayPart();
    const int dp = dayPart == Msg(0) ? 0 : dayPart == Msg(1) ? 1 : dayPart == Msg(2) ? 2 : -1;
    if (dp >= 0)
        for (int s = 0; s < 8; ++s)
            Main().SetCopiedWarmerSlot(static_cast<uint16_t>(s),
                                       static_cast<uint16_t>(pallix::Forecast().GetPhu(dp, static_cast<int16_t>(warmer * 8 + s))));
    Main().SetWarmerCopySelected(true);
}

void TForm1::WarmerPClick(int warmer) {
    const KeepMainScroll keep;
    Main().SetWarmerToPaste(static_cast<uint16_t>(warmer));
    if (warmer_ != nullptr) warmer_->PasteWarmer();
}

void TForm1::CopyDP2ConfigurationtoDP31Click() {
    const KeepMainScroll keep;
    if (warmer_ != nullptr) warmer_->CopyDayPart2ToDayPart3();
}

// The controllers' communication and device-update submenus, in the
// language shown ("Communication Settings" and "Device Updates" of the
// catalogue): with one controller without a letter, with two or three
// lettered A to C. Before any catalogue exists the English texts serve.
void TForm1::CaptionControllerMenus() {
    const auto text = [](uint16_t message, std::u16string_view english) {
        const std::u16string caption = Msg(message);
        return caption.empty() ? std::u16string(english) : caption;
    };
    const std::u16string settings = u"&" + text(113, u"Communication Settings");
    const std::u16string updates = text(365, u"Device Updates");
    if (controllers_ == 1) {
        Communication1.SetCaption(settings);
        KPUpgradeA.SetCaption(updates);
        return;
    }
    Communication1.SetCaption(settings + u" A");
    Communication0.SetCaption(settings + u" B");
    Communication2.SetCaption(settings + u" C");
    KPUpgradeA.SetCaption(updates + u" A");
    KPUpgradeB.SetCaption(updates + u" B");
    KPUpgradeC.SetCaption(updates + u" C");
}

std::u16string TForm1::DayCaption(int offset) const {
    const LocalTime day = ToLocal(Now() + std::chrono::hours(24 * offset));
    const std::string& format = Main().GetDateFormat();
    char date[32];
    if (format == "dd.mm.yyyy")
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", day.day, day.month, day.year);
    else if (format == "yyyy-mm-dd")
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.year, day.month, day.day);
    else
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", day.month, day.day, day.year);
    return FormatMessage(u"%s (%s)", Utf8ToWide(date), CurrentLang().DayName(static_cast<uint16_t>(day.dayOfWeek)));
}

void TForm1::CopySchedule1Click() {
    for (int k = 1; k <= 13; ++k) CopyDayItems[static_cast<std::size_t>(k - 1)]->SetCaption(DayCaption(k));
    CopyDayItems[13]->SetCaption(Msg(26));
}

void TForm1::CopyDayClick(int offset) {
    if (schedule_ == nullptr) return;
    if (offset <= 13) {
        schedule_->CopyTodayToDay(offset);
        return;
    }
    for (int k = 1; k <= 13; ++k)
        if (!schedule_->CopyTodayToDay(k)) break;
}

void TForm1::GotoDate1Click() {
    for (int k = 0; k < 14; ++k) {
        GoToDayItems[static_cast<std::size_t>(k)]->SetCaption(DayCaption(k));
        GoToDayItems[static_cast<std::size_t>(k)]->SetEnabled(true);
    }
    const int shown = schedule_ != nullptr ? schedule_->GetShownDayIndex() - 7 : -1;
    if (shown >= 0 && shown < 14) GoToDayItems[static_cast<std::size_t>(shown)]->SetEnabled(false);
}

void TForm1::GoToDayClick(int item) {
    if (schedule_ == nullptr) return;
    if (schedule_->ValidateSchedule() <= 0)
        schedule_->GoToDay(item - 1);
    else
        SetFocus();
}

void TForm1::OnClickUpgradeDevice(const std::string& submenu) { Main().SetUpgradeMenuName(submenu); }

void TForm1::OnClickUpgrades(int device) {
    if (!hooks.setDeviceIndex || !hooks.showDeviceUpdate) return;
    hooks.setDeviceIndex(device);
    if (Gate()) hooks.showDeviceUpdate();
}

void TForm1::OnClickRundCmdLine() {
    Save1Click();  // the command line program reads what File > Save writes
    cmdState_ = 1;
    CmndLineTimer.SetEnabled(true);
}

void TForm1::OnCmndLineTimer() {
    switch (cmdState_) {
    case 1: {
        StartOptions options;
        options.program = ResolveCase(ProgramFilesFolder() / "CmdLinePCPallix");
        options.args = {"/B"};
        options.quietConsole = true;  // the converter reports in its window and history
        std::string why;
        cmdState_ = StartSuiteProgram(options, cmdProcess_, why) ? 2 : 3;
        if (cmdState_ == 3) std::fprintf(stderr, "PCPallix: %s\n", why.c_str());
        break;
    }
    case 2:
        if (cmdProcess_.Wait(std::chrono::milliseconds(100))) cmdState_ = 3;
        break;
    case 3:
        if (cmdProcess_.Started() && cmdProcess_.Running()) cmdProcess_.Terminate();
        cmdProcess_ = Process();
        cmdState_ = 0;
        CmndLineTimer.SetEnabled(false);
        break;
    default: CmndLineTimer.SetEnabled(false); break;
    }
}

void TForm1::CommunicationTest() {
    if (!hooks.communicationTest) return;
    const bool unlocked = Gate();
    hooks.communicationTest(unlocked);
}

// ---------------------------------------------------------------------------
// Help

void TForm1::About1Click() {
    File1Click();
    if (schedule_ != nullptr) schedule_->HidePickList();
}

std::u16string TForm1::AboutText(int16_t languageIndex) {
    std::u16string text = Msg(95) + u"Ver. " + ToWide(VersionText) + u"\n" + Msg(96);
    if (languageIndex != 9 && languageIndex != 10 && languageIndex != 11) text += u" \u00a9 ";
    return text + Msg(97);
}

void TForm1::Ab2Click() {
    MsgBoxOK(nullptr, AboutText(Main().GetLanguageIndex()), Msg(28));
    SetFocus();
}
