#pragma once
// The monitor's main window: the menu, the view and the status bar. It
// publishes its instance token in YRQ.ini [Instance] Handle when it is
// created, shows the status texts, can be fixed in place in a corporate
// installation, and formats dates and times for the view.

#include <QPointer>
#include <QSocketNotifier>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorSetup.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Menu.h"
#include "ui/StatusBar.h"

namespace pallix::yrq {

class CYRQView;

class CAboutDlg : public Form {
public:
    CAboutDlg();
    Label titleLabel{*this};
    Label versionLabel{*this};
    Label makerLabel{*this};
    Label note{*this};  // 1078, empty while the box is open
    Button okButton{*this, u"OK"};
};

class CMainFrame : public Form {
public:
    explicit CMainFrame(MonitorSetup& setup);
    ~CMainFrame() override;

    MainMenu menu{*this};
    MenuItem fileMenu{menu, u"&File"};
    MenuItem printItem{fileMenu, u"&Print...\tCtrl+P"};
    MenuItem previewItem{fileMenu, u"Print Pre&view"};
    MenuItem setupItem{fileMenu, u"P&rint Setup..."};
    MenuItem fileLine{fileMenu, u"-"};
    MenuItem exitItem{fileMenu, u"E&xit"};
    MenuItem editMenu{menu, u"&Edit"};
    MenuItem commItem{editMenu, u"Communication &Settings\tCtrl+Q"};
    MenuItem eodItem{editMenu, u"&End-of-Day Task"};
    MenuItem storeItem{editMenu, u"&XW Number"};
    MenuItem viewMenu{menu, u"&View"};
    MenuItem chartsMenu{viewMenu, u"&Charts"};
    MenuItem toolsMenu{menu, u"&Tools"};
    MenuItem languageItem{toolsMenu, u"&Language"};
    MenuItem helpMenu{menu, u"&Help"};
    MenuItem aboutItem{helpMenu, u"&About YRQ..."};
    StatusBar statusBar{*this, {u"CAP", u"NUM", u"SCRL"}};

    CYRQView& View() { return *view_; }

    // For the view.
    void SetStatusText(const std::u16string& text, unsigned id);
    std::u16string StatusText() const { return statusBar.PaneText(0); }
    unsigned StatusStringId() const { return statusStringId; }
    void SetLock(int lock);
    int Locked() const { return locked; }
    void LoadLanguage();
    void SaveLanguage();
    int LanguageIndex() const { return languageIndex; }
    // Switches every text, menu and accelerator to language `index`
    // (0: the user's locale).
    void ApplyLanguage(int index);
    // Language menu item `id` (28416 + i) chosen, the password given.
    void OnLanguageItem(unsigned id);
    bool IsLanguageChanged() const { return languageChanged; }
    void ClearLanguageChanged() { languageChanged = false; }
    bool IsJapaneseLanguage() const { return languageIndex == kJapanese; }
    bool IsKoreanLanguage() const { return languageIndex == kKorean; }
    uint16_t CurrentLanguageId() const { return currentLanguageId; }
    // Rebuilds the language menu from the libraries beside the program.
    void FindLanguageLibraries();
    const std::vector<uint16_t>& LanguageIds() const { return languageIds; }
    MenuItem* LanguageMenuItem(int i) const;
    // The menu text of a language: native name (native country).
    static std::u16string LanguageItemText(uint16_t language);
    // The command of a key of the accelerator table in use, 0 for none.
    unsigned AcceleratorOf(uint16_t key, unsigned shift) const;
    // The View > Charts dates, newest first (rebuilt when View opens).
    void BuildChartDateMenu();
    MenuItem* ChartDateItem(int i) const;
    int ChartDateCount() const { return static_cast<int>(chartItems.size()); }
    // Keeps the window's proportion after a size change.
    void OnSized();
    // Gives the window the proportion of its language (a square, or 17 : 10)
    // by moving its bottom edge; a maximised or fixed window stays.
    void FitProportion();
    // A box that does not hold the monitor up: it opens once the event in
    // hand is done, the timers run on while it is open, and a box of the
    // same text that is still open is not opened again.
    void ShowNotice(const std::u16string& text);
    // The same with a string of the resources, taken in the language in use
    // when the box opens.
    void ShowNoticeOf(unsigned stringId);
    bool NoticeOpen(const std::u16string& text) const { return openNotices_.count(text) != 0; }
    void FormatLongDate(std::u16string& out, std::optional<TimePoint> date, bool remember);
    void FormatShortTime(std::u16string& out, TimePoint time);
    void RemovePrintPreview();
    void ShowAbout();

    // Takes the "come forward" signal of a second start from now on: the
    // frame comes forward with the boxes open over it (Form::ComeForward).
    void ListenForComeForward();

private:
    void LayOut();
    void DockStatus();
    void OnKey(uint16_t& key, unsigned shift);
    void ApplyMenuTexts();
    void ApplySizeLimits();
    void KeepProportion();

    MonitorSetup& setup_;
    std::unique_ptr<CYRQView> view_;
    unsigned statusStringId = 0;
    int locked = 0;
    int languageIndex = 0;
    bool languageChanged = false;
    uint16_t programLanguageId = 0x0409;
    uint16_t currentLanguageId = 0x0409;
    std::vector<uint16_t> languageIds;
    std::vector<std::filesystem::path> languageFiles;  // beside languageIds, from entry 1
    std::vector<std::unique_ptr<MenuItem>> languageItems;
    std::vector<std::unique_ptr<MenuItem>> chartItems;
    std::map<int, std::shared_ptr<const ResourceLibrary>> libraries;
    int lastWidth = 0;
    int lastHeight = 0;
    bool sizing = false;
    std::optional<TimePoint> chosenDate;
    void OpenNotice(const std::u16string& key, std::function<std::u16string()> text);
    QPointer<QSocketNotifier> forwardNotifier_;
    std::set<std::u16string> openNotices_;
};

}  // namespace pallix::yrq
