#pragma once
// The main window of PC Pallix: the menu bar, the tab strip over the six
// pages, the start-up housekeeping, the title, and the File, Settings,
// Tools and Help commands.
//
// The pages and the forms of other subsystems are handed in by the
// program's entry (SetPages, SetDialogs and the hooks below); a command
// whose form is not part of the program stays disabled.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controller/LabelPrinterTransfer.h"
#include "planning/forms/MainPages.h"
#include "platform/Process.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/Timer.h"

namespace pallix {
class ConvertToPOS;
class FilePurge;
}  // namespace pallix

class THelpGroupBox;
class TPasswordDlg;
class TForm9;

class TForm1 : public pallix::Form {
public:
    TForm1();
    ~TForm1() override;

    using Item = pallix::MenuItem;
    using ItemList = std::vector<std::unique_ptr<Item>>;

    pallix::MainMenu MainMenu1{*this};

    // File
    Item File1{MainMenu1, u"&File", "File1"};
    Item Save1{File1, u"&Save", "Save1"};
    Item FileSep1{File1, u"-"};
    Item Exit1{File1, u"E&xit", "Exit1"};

    // Settings
    Item Settings{MainMenu1, u"&Settings", "Settings"};
    Item Communication1{Settings, u"&Communication Settings A", "Communication1"};
    Item Communication0{Settings, u"&Communication Settings B", "Communication0"};
    Item Communication2{Settings, u"&Communication Settings C", "Communication2"};
    Item SettingsSep1{Settings, u"-"};
    Item ChangeUserOUTLocation1{Settings, u"POS File Directory Location", "ChangeUserOUTLocation1"};
    Item ShowPath1{ChangeUserOUTLocation1, u"Show POS File Directory Path", "ShowPath1"};
    Item Path1{ShowPath1, u"Path", "Path1"};
    Item ChangeOUTDirectoryLocation1{ChangeUserOUTLocation1, u"Change POS File Directory Location",
                                     "ChangeOUTDirectoryLocation1"};
    Item SettingsSep2{Settings, u"-"};
    Item GVTSDirectory1{Settings, u"GVTS Directory", "GVTSDirectory1"};
    Item LabelPallix21{Settings, u"Label Pallix 2 Setup", "LabelPallix21"};
    Item SettingsSep3{Settings, u"-"};
    Item Language1{Settings, u"Language", "Language1"};
    Item Currency1{Settings, u"Currency", "Currency1"};
    Item DateFormat1{Settings, u"Date Format", "DateFormat1"};
    Item MoDayYear1{DateFormat1, u"Mo/Day/Year", "MoDayYear1"};
    Item DayMoYear1{DateFormat1, u"Day.Mo.Year", "DayMoYear1"};
    Item YearMoDay1{DateFormat1, u"Year-Mo-Day", "YearMoDay1"};
    Item TimeFormat1{Settings, u"Time Format", "TimeFormat1"};
    Item N12HourFormat1{TimeFormat1, u"12Hour Format", "N12HourFormat1"};
    Item N24HourFormat1{TimeFormat1, u"24 Hour Format", "N24HourFormat1"};
    Item TempaUnits1{Settings, u"Temperature Units", "TempaUnits1"};
    Item Fahrenheit1{TempaUnits1, u"Fahrenheit", "Fahrenheit1"};
    Item Celsius1{TempaUnits1, u"Celsius", "Celsius1"};
    Item SettingsSep4{Settings, u"-"};
    Item SecondKP1{Settings, u"Multi KitchenPallix", "SecondKP1"};
    Item KPEnabled1{SecondKP1, u"1 KP", "KPEnabled1"};
    Item KPEnabled2{SecondKP1, u"2 KP", "KPEnabled2"};
    Item KPEnabled3{SecondKP1, u"3 KP", "KPEnabled3"};
    // The POS purge flag has no command in this menu (it comes from the
    // settings file at every start): its items stay hidden, their captions
    // follow the language all the same.
    Item PurgePOSFileSetting1{Settings, u"Purge POS file settings", "PurgePOSFileSetting1"};
    Item On1{PurgePOSFileSetting1, u"On", "On1"};
    Item Off1{PurgePOSFileSetting1, u"Off", "Off1"};
    ItemList ComPortsA, ComPortsB, ComPortsC;  // "Com port &1" .. "&10"
    ItemList LanguageItems;                    // by language index
    ItemList CurrencyItems;                    // by currency index

    // Tools
    Item Tools1{MainMenu1, u"&Tools", "Tools1"};
    Item EraseIgnoreFile1{Tools1, u"Erase Ignore File", "EraseIgnoreFile1"};
    Item EditIgnoreFile1{Tools1, u"Edit Ignore File", "EditIgnoreFile1"};
    Item ToolsSep1{Tools1, u"-"};
    Item ClearWarmer1{Tools1, u"Clear Warmer", "ClearWarmer1"};
    Item ClearAllWarmers1{Tools1, u"Clear All Warmers", "ClearAllWarmers1"};
    Item ToolsSep2{Tools1, u"-"};
    Item SelectWarmerToCopy1{Tools1, u"Select Warmer to Copy", "SelectWarmertoCopy1"};
    Item SelectWarmerToPaste1{Tools1, u"Select Warmer to Paste", "SelectWarmertoPaste1"};
    Item ToolsSep3{Tools1, u"-"};
    Item CopyDP2ConfigurationtoDP31{Tools1, u"Copy DP2 Configuration to DP3", "CopyDP2ConfigurationtoDP31"};
    Item ToolsSep4{Tools1, u"-"};
    Item EditManagerNames1{Tools1, u"Edit Manager Names", "EditManagerNames1"};
    Item EditOpenClose{Tools1, u"Edit Store Hours", "EditOpenClose"};
    Item ToolsSep5{Tools1, u"-"};
    Item CopySchedule1{Tools1, u"Copy Today's Schedule to Day(s)", "CopySchedule1"};
    Item ToolsSep6{Tools1, u"-"};
    Item GotoDate1{Tools1, u"Go to Date", "GotoDate1"};
    Item ToolsSep7{Tools1, u"-"};
    Item GetForecast1{Tools1, u"Get Forecast", "GetForecast1"};
    Item ToolsSep8{Tools1, u"-"};
    Item KPUpgradeA{Tools1, u"Device Upgrades A", "KPUpgradeA"};
    Item KPUpgradeB{Tools1, u"Device Upgrades B", "KPUpgradeB"};
    Item KPUpgradeC{Tools1, u"Device Upgrades C", "KPUpgradeC"};
    Item ToolsSep9{Tools1, u"-"};
    Item RunCmndLine1{Tools1, u"Run Cmnd Line", "RunCmndLine1"};
    Item ToolsSep10{Tools1, u"-"};
    Item CommunicationTest1{Tools1, u"Communication Test", "CommunicationTest1"};
    ItemList ClearWarmerItems, CopyWarmerItems, PasteWarmerItems;  // "Warmer 1" .. "Warmer 9"
    ItemList CopyDayItems;                                         // 13 days and "All Days"
    ItemList GoToDayItems;                                         // 14 days
    ItemList UpgradeItemsA, UpgradeItemsB, UpgradeItemsC;          // six devices each

    // Forecast (its commands come with the forecast boxes)
    Item Forecast{MainMenu1, u"Forecast", "Forecast"};
    Item ForecastRecall{Forecast, u"Recall", "ForecastRecall"};
    Item ForecastSaveAs{Forecast, u"Save As", "ForecastSaveAs"};
    Item ForecastDelete{Forecast, u"Remove", "ForecastDelete"};

    // Help
    Item About1{MainMenu1, u"&Help", "About1"};
    Item Ab2{About1, u"About", "Ab2"};

    pallix::TabControl TabControl1{*this};
    pallix::GroupBox ForecastSelectBox{*this, u"Recall Forecast"};
    pallix::GroupBox DeleteForecastBox{*this, u"Remove Forecast"};
    pallix::GroupBox SaveAsBox{*this, u"Forecast Save As"};
    pallix::Edit SaveAsForecastName{SaveAsBox, u"KitchenPallix"};
    pallix::GroupBox LP2GroupBox{*this, u"Label Pallix 2 Setup"};
    pallix::CheckBox LP2CheckBox{LP2GroupBox, u"Label Pallix 2 Enable"};
    pallix::Label LP2NameLabel{LP2GroupBox, u"Label Pallix 2 Name"};
    pallix::Edit LP2NameEdit{LP2GroupBox};
    pallix::Button LP2Done{LP2GroupBox, u"Done"};
    pallix::Button Test{LP2GroupBox, u"Test"};
    pallix::Button LP2Cancel{LP2GroupBox, u"Cancel"};
    pallix::Timer CmndLineTimer;

    // The forecast boxes (TForm1Forecast.cpp). The two lists show a folder
    // of forecast files; folder entries, "Back" and the separator line stand
    // above the files.
    pallix::ListBox FileListBox1{ForecastSelectBox};
    pallix::Button ForecastSelect{ForecastSelectBox, u"Recall"};
    pallix::Button ForecastCancel{ForecastSelectBox, u"Cancel"};
    pallix::ListBox FileListBox2{DeleteForecastBox};
    pallix::Button DeleteForecastDelete{DeleteForecastBox, u"Remove"};
    pallix::Button DeleteForecastCancel{DeleteForecastBox, u"Cancel"};
    pallix::Label SaveAsNameLabel{SaveAsBox, u"Forecast Name"};
    pallix::Label SaveAsYearLabel{SaveAsBox, u"Year"};
    pallix::Label SaveAsMonthLabel{SaveAsBox, u"Month"};
    pallix::Label SaveAsDayLabel{SaveAsBox, u"Day"};
    pallix::ComboBox YearSelector{SaveAsBox, pallix::ComboStyle::DropDown};
    pallix::ComboBox MonthSelector{SaveAsBox, pallix::ComboStyle::DropDown};
    pallix::ComboBox DaySelector{SaveAsBox, pallix::ComboStyle::DropDown};
    pallix::Button SaveAsSave{SaveAsBox, u"Save"};
    pallix::Button SaveAsCancel{SaveAsBox, u"Cancel"};

    // --- wiring by the program's entry -----------------------------------
    void SetPages(pallix::SchedulePage& schedule, pallix::MainPage& namesAndMix, pallix::HalfHourPage& halfHour,
                  pallix::MainPage& productMix, pallix::WarmerPage& warmer, pallix::MainPage& dataTransfer);
    void SetDialogs(THelpGroupBox& help, TPasswordDlg& password, TForm9& posFolder);

    // What other subsystems offer; an empty hook leaves its command disabled
    // (or, for the first-paint calls, does nothing).
    struct Hooks {
        std::function<void()> scanForecastFiles;       // first paint
        std::function<void()> checkForSpecialDay;      // start-up file check
        std::function<void()> closeForecastBoxes;      // menus opening
        std::function<void()> applyLanguage;           // captions of the Names and Mix page and the menus
        std::function<void()> saveSettings;            // all settings (default: from the forecast model)
        std::function<void()> editIgnoreFile;          // Tools > Edit Ignore File
        std::function<void()> getForecast;             // Tools > Get Forecast (after the password)
        std::function<void()> showManagerNames;        // Tools > Edit Manager Names (modal)
        std::function<void()> showStoreHours;          // Tools > Edit Store Hours (modal)
        std::function<void(bool)> fillStoreHoursTimeLists;
        std::function<void(int)> setDeviceIndex;       // Tools > Device Upgrades
        std::function<void()> showDeviceUpdate;
        std::function<void(bool unlocked)> communicationTest;  // captions always, shows when unlocked
        std::function<void(bool)> setCelsius;          // warmer profile form
        std::function<void(bool chosen)> workbookChosen;  // Data Transfer page's workbook buttons
        std::function<void(int)> terminate;            // ends the program (default: the application)
    } hooks;

    // A caption of the catalogue for a menu item or panel by its component
    // name; false when the window has no such control.
    bool SetMainCaption(std::string_view name, std::u16string_view text);
    // The tabs, menus and forecast boxes in the words of the current
    // catalogue (MainWindowCaptions), the tabs in the type of its language.
    void ApplyCatalogueCaptions();
    Item* FindItem(std::string_view name) const;

    // --- start-up and closing -----------------------------------------------
    void FormCreate();
    // false: a file could not be opened; the program has been told to end
    // with exit code 1.
    bool CheckStartupFiles();
    // The start-up check's refusal: its box, then the end with exit code 1.
    bool RefuseStart(const std::u16string& text, const std::u16string& caption);
    void FormPaint();
    void Exit1Click();
    // The close box: as Exit answered Yes or No, without Cancel; a schedule
    // refused by its check keeps the window open (`action` None).
    void FormClose(pallix::CloseAction& action);
    void Save1Click();
    bool FirstPaintDone() const { return firstPaintDone_; }
    std::u16string TitlePrefix() const { return titlePrefix_; }

    // The POS file folder of the settings file (8-bit, "C:\out" by default).
    std::string ReadPosFileDirectory() const;
    // The title's parts.
    std::u16string RestaurantNumber() const;
    std::u16string ForecastName() const;

    // --- Forecast commands (TForm1Forecast.cpp) ----------------------------
    // What an entry of a forecast list stands for.
    enum class ForecastEntry : uint8_t { File, Folder, Back, Separator };
    struct ForecastList {
        pallix::ListBox& box;
        std::string sub;                    // sub-folder of the home folder shown; empty: home
        std::string mask;                   // ';'-separated wildcards
        std::vector<ForecastEntry> entries; // one per item of the box
    };
    // Sub-folders offered at the top of the lists, in the order found.
    std::vector<std::string> ForecastFolders;
    // Full path (Windows form, 8-bit) of the entry chosen last.
    std::string SelectedForecastPath;
    bool ForecastBoxOpen() const { return forecastBoxOpen_ != 0; }
    const ForecastList& RecallList() const { return recallList_; }
    const ForecastList& RemoveList() const { return removeList_; }

    void ScanForecastFiles();
    void CheckForSpecialDay();
    void ListForecastFolders(const std::string& sub);
    void FillForecastRecallList();
    void FillForecastRemoveList();
    void CloseForecastBoxes();
    void ShowNamesAndMix();
    void ForecastRecallClick();
    void ForecastDeleteClick();
    void ForecastSaveAsClick();
    void ForecastSelectDblClk();
    void SelectForcastClick();
    void ForecastCancelClk();
    void DeleteForcastDblClick();
    void DeleteForcastSelectClick();
    void DeleteForecastCancelClk();
    void SaveAsSaveClk();
    void SaveAsCancelClk();
    // The lists' home folder (Windows form): the POS file folder of the
    // settings file; and the folder a list shows.
    std::string ForecastHomeFolder() const;
    std::string ForecastListFolder(const ForecastList& list) const;

    // --- pages -----------------------------------------------------------
    void TabControl1Changing(bool& allowChange);
    void TabControl1Change();
    void SelectTabByKey(uint16_t key);
    pallix::Form* CurrentPage = nullptr;
    pallix::MainPage* Page(int tab) const { return pages_.at(static_cast<std::size_t>(tab)); }

    // --- Settings menu ---------------------------------------------------
    void SettingsClick();
    void File1Click();
    void CommOnClick(Item& submenu, int16_t port);
    void SetComPort(int controller, Item& item);  // 0 A, 1 B, 2 C
    void ShowPath1Click();
    void ChangeOUTDirectoryLocation1Click();
    void GVTS_DirectoryClick();
    void LabelPallixSetupClick();

    // --- label printer (TForm1LabelPrinter.cpp) -----------------------------
    // The FTP client with the properties it keeps between operations.
    pallix::LabelPrinterLink IdFTP1;
    // The transfer of the day's lists (from the Data Transfer page's run)
    // and the connection test; progress and captions go to the view set by
    // the program's entry.
    void FTPRenameFiles();
    void TestFTP();
    void SetFtpTestInteractive(bool on) { IdFTP1.SetTestInteractive(on); }
    void SetLabelPrinterView(pallix::LabelPrinterView* view) { IdFTP1.SetView(view); }
    void LP2SelectClick();
    void LP2DoneClick();
    void TestFTPOnClick();
    void LP2CancelClick();
    void SelectLanguage(int16_t position);
    void SetLanguageMarks();
    void CurrencySelect(int16_t position);
    // The Currency menu shows the applied currency's item checked, and only it.
    void SetCurrencyMarks();
    void FormatDate(int groupIndex);
    void FormatHour(int groupIndex);
    void TempaUnits1Click(int position);
    void KP2Enabled(int position);

    // --- Tools menu --------------------------------------------------------
    void Tools1Click();
    void EraseIgnoreFile1Click();
    void ClearWarmer(int warmer);  // 0..8, 9 = all
    void WarmerCClick(int warmer);
    void WarmerPClick(int warmer);
    void CopyDP2ConfigurationtoDP31Click();
    void CopySchedule1Click();
    void CopyDayClick(int offset);  // 1..13, 14 = all days
    void GotoDate1Click();
    void GoToDayClick(int item);    // 1..14
    void OnClickUpgradeDevice(const std::string& submenu);
    void OnClickUpgrades(int device);
    void OnClickRundCmdLine();
    void OnCmndLineTimer();
    int CmndLineState() const { return cmdState_; }
    void CommunicationTest();

    // --- Help ------------------------------------------------------------
    void About1Click();
    void Ab2Click();
    // The About text for a language index.
    static std::u16string AboutText(int16_t languageIndex);

private:
    void BuildMenus();
    void BuildForecastBoxes();
    void BuildLabelPrinterBox();
    void LP2Appearance();
    bool SetForecastCaption(std::string_view name, std::u16string_view text);
    void OpenForecastList(ForecastList& list, pallix::GroupBox& box);
    void FillForecastList(ForecastList& list);
    void SetForecastListFolder(ForecastList& list, const std::string& sub);
    void InsertForecastFolders(ForecastList& list);
    // The chosen entry (SelectedForecastPath set); false when none.
    bool ChooseForecastEntry(ForecastList& list, ForecastEntry& kind);
    // Opens a folder entry or "Back"; true when the entry was one.
    bool EnterForecastEntry(ForecastList& list, ForecastEntry kind);
    void ConfirmRemoveForecast();
    void CloseForecastBox(ForecastList* list, pallix::GroupBox& box);
    // Shows a box in front of the page with the keyboard on `first`; hides
    // one, and the keyboard it had goes back to the page.
    void OpenBox(pallix::GroupBox& box, pallix::Control& first);
    void HideBox(pallix::GroupBox& box);
    void MenusByControllers(int controllers);
    void SmallDesktopGeometry(int width, int height);
    void CaptionControllerMenus();
    void UpdateTitle();
    // The captions every paint refreshes: the Forecast menu, the controller
    // menus and the title.
    void ShowCaptions();
    void ShowTab(int tab);
    void EnableInstallationMenus(bool enable);
    bool Gate();
    void SaveAllSettings();
    // The format, ignore and settings files. false: the format or the
    // ignore file could not be written (its box said why); a settings file
    // that cannot be written throws, as every save of it does.
    bool SaveDataFiles();
    // The schedule's rows as they may reach the labour file: the shown day
    // is stored and checked as leaving the page checks it. false: refused,
    // its message shown; nothing may be written.
    bool StoreScheduleForSaving();
    // What was typed on the page shown and not yet committed goes into the
    // plan, under the rules of a commit, as leaving the page by its tab
    // stores it: before anything saves the files or the program ends. Not
    // the schedule's rows: they are checked first (StoreScheduleForSaving).
    void StoreShownPage();
    void ReshowCurrentPage();
    void RecheckPort(int controller);
    void CheckPortAtPaint(int controller);
    std::u16string DayCaption(int offset) const;
    void Terminate(int code);

    QPointer<QWidget> keyboardBeforeBox_;  // where the keyboard was when a box opened
    std::unique_ptr<pallix::ConvertToPOS> converter_;
    std::unique_ptr<pallix::FilePurge> purge_;
    ForecastList recallList_{FileListBox1, {}, {}, {}};
    ForecastList removeList_{FileListBox2, {}, {}, {}};
    std::array<pallix::MainPage*, 6> pages_{};
    pallix::SchedulePage* schedule_ = nullptr;
    pallix::HalfHourPage* halfHour_ = nullptr;
    pallix::WarmerPage* warmer_ = nullptr;
    THelpGroupBox* help_ = nullptr;
    TPasswordDlg* password_ = nullptr;
    TForm9* posFolder_ = nullptr;
    std::u16string titlePrefix_;
    uint8_t forecastBoxOpen_ = 0;
    bool firstPaintDone_ = false;
    bool painting_ = false;
    bool scheduleSavedOnLeave_ = false;
    int cmdState_ = 0;
    int controllers_ = 0;  // of [Multi Serial Ports] Setting: 1 to 3, else as designed
    pallix::Process cmdProcess_;
};
