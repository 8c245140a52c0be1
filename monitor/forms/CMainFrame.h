#pragma once
// The monitor's main window: the menu, the view and the status bar. It
// publishes its instance token in YRQ.ini [Instance] Handle when it is
// created, shows the status texts, can be fixed in place in a corporate
// installation, and formats dates and times for the view.

#include <QPointer>
#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <string>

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
    MenuItem fileLine{fileMenu, u"-"};
    MenuItem exitItem{fileMenu, u"E&xit"};
    MenuItem editMenu{menu, u"&Edit"};
    MenuItem commItem{editMenu, u"Communication &Settings\tCtrl+Q"};
    MenuItem eodItem{editMenu, u"&End-of-Day Task"};
    MenuItem storeItem{editMenu, u"&XW Number"};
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
    void FormatLongDate(std::u16string& out, std::optional<TimePoint> date, bool remember);
    void FormatShortTime(std::u16string& out, TimePoint time);
    void RemovePrintPreview();
    void ShowAbout();

    // A second start asked this one to come forward.
    void ComeForward();
    // Takes the "come forward" signal from now on.
    void ListenForComeForward();

private:
    void LayOut();
    void OnKey(uint16_t& key, unsigned shift);

    MonitorSetup& setup_;
    std::unique_ptr<CYRQView> view_;
    unsigned statusStringId = 0;
    int locked = 0;
    int languageIndex = 0;
    std::optional<TimePoint> chosenDate;
    QPointer<QSocketNotifier> forwardNotifier_;
};

}  // namespace pallix::yrq
