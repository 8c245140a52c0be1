#include "monitor/forms/CMainFrame.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "monitor/CYRQApp.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CYRQView.h"
#include "platform/IniFile.h"
#include "platform/Process.h"

namespace pallix::yrq {

namespace {

int gForwardPipe[2] = {-1, -1};

extern "C" void OnComeForwardSignal(int)
{
    if (gForwardPipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(gForwardPipe[1], &c, 1);
    }
}

}  // namespace

CAboutDlg::CAboutDlg()
{
    SetCaption(u"About YRQ");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(300, 120);
    titleLabel.SetBounds(15, 12, 270, 18);
    titleLabel.SetCaption(u"YRQ - Kitchen Pallix monitor");
    versionLabel.SetBounds(15, 34, 270, 18);
    versionLabel.SetCaption(u"Version " + std::u16string(kMonitorVersion, kMonitorVersion + 6));
    makerLabel.SetBounds(15, 56, 270, 18);
    makerLabel.SetCaption(u"QMK");
    note.SetBounds(15, 78, 150, 18);
    note.SetCaption(u"");
    okButton.SetBounds(210, 84, 75, 25);
    okButton.SetDefault(true);
    okButton.OnClick = [this] {
        SetModalResult(mrOk);
        Close();
    };
    CenterOnScreen();
}

CMainFrame::CMainFrame(MonitorSetup& setup) : setup_(setup)
{
    // The instance token goes out first: the collector and a second start
    // look for it.
    IniFile(setup_.paths.yrqIni).WriteString("Instance", "Handle", InstanceToken::Self().ToString());
    SetCaption(LoadString(IDS_TITLE));
    if (setup_.corporate) {
        SetStayOnTop(true);
        SetBorderStyle(BorderStyle::Single);
    }
    view_ = std::make_unique<CYRQView>(*this, setup_);
    view_->Dock(*this, 0, 0);
    view_->Show();
    LayOut();
    statusBar.SetPaneText(0, LoadString(IDS_READY));

    printItem.SetEnabled(false);    // printing comes with the view's drawing
    previewItem.SetEnabled(false);
    exitItem.OnClick = [this] { Close(); };
    commItem.OnClick = [this] { view_->OnCommSettings(); };
    eodItem.SetEnabled(false);      // the end-of-day task dialog is not built yet
    storeItem.OnClick = [this] { view_->OnStoreNumber(); };
    languageItem.SetEnabled(false);
    aboutItem.OnClick = [this] { ShowAbout(); };

    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) { OnKey(key, shift); };
    OnClose = [this](CloseAction&) { view_->OnDestroy(); };
}

CMainFrame::~CMainFrame()
{
    if (forwardNotifier_)
        delete forwardNotifier_.data();
}

void CMainFrame::LayOut()
{
    const int w = view_->Width();
    const int h = view_->Height();
    SetClientSize(w, h + StatusBar::kHeight);
    statusBar.DockBottom(w, h + StatusBar::kHeight);
}

void CMainFrame::OnKey(uint16_t& key, unsigned shift)
{
    if (shift != ssCtrl)
        return;
    switch (key) {
    case 'R': view_->OnRetry(); break;
    case 'T': view_->ResendTime(); break;
    case 'Q': view_->OnCommSettings(); break;
    default: return;
    }
    key = 0;
}

void CMainFrame::SetStatusText(const std::u16string& text, unsigned id)
{
    statusStringId = id;
    statusBar.SetPaneText(0, text);
}

void CMainFrame::SetLock(int lock)
{
    locked = lock;
    if (locked) {
        // Neither moved nor resized: the size is fixed where it stands.
        SetSizeConstraints(Width(), Height(), Width(), Height());
    }
}

void CMainFrame::LoadLanguage()
{
    languageIndex = setup_.language;
}

void CMainFrame::SaveLanguage()
{
    // Written back as read; switching languages comes with the resource
    // libraries.
    setup_.language = languageIndex;
}

void CMainFrame::FormatLongDate(std::u16string& out, std::optional<TimePoint> date, bool remember)
{
    if (remember)
        chosenDate = date;
    else
        date = chosenDate;
    out = yrq::FormatLongDate(date.value_or(Now()));
}

void CMainFrame::FormatShortTime(std::u16string& out, TimePoint time)
{
    out = yrq::FormatShortTime(time);
}

void CMainFrame::RemovePrintPreview()
{
    previewItem.SetVisible(false);
}

void CMainFrame::ShowAbout()
{
    CAboutDlg about;
    about.ShowModal();
}

void CMainFrame::ComeForward()
{
    Show();
    if (Window()->isMinimized())
        Window()->showNormal();
    BringToFront();
    Window()->activateWindow();
}

void CMainFrame::ListenForComeForward()
{
    if (gForwardPipe[0] < 0 && ::pipe2(gForwardPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action{};
    action.sa_handler = OnComeForwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(ComeForwardSignal(), &action, nullptr);
    forwardNotifier_ = new QSocketNotifier(gForwardPipe[0], QSocketNotifier::Read);
    QObject::connect(forwardNotifier_.data(), &QSocketNotifier::activated, [this] {
        char buf[16];
        while (::read(gForwardPipe[0], buf, sizeof buf) > 0) {
        }
        ComeForward();
    });
}

}  // namespace pallix::yrq
