/*
 * Drives the monitor's main window: menus and shortcut keys hand their work to the view, which
 * fills the space above a status bar. A language switch puts the new library into the shared
 * Resources first and then rereads the captions and the status text. A size change settles the
 * proportion, the language's smallest size and the status bar's height in turn, with one flag
 * keeping the window's own moves from starting it again. Notices and the signal of a second start
 * wait for the event loop, so neither opens anything inside the code that raised it.
 */
#include "monitor/forms/CMainFrame.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QLocale>

#include <algorithm>
#include <QTimer>

#include "monitor/CYRQApp.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CYRQView.h"
#include "monitor/forms/MonitorPrint.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"
#include "ui/Application.h"
#include "ui/Desktop.h"

namespace pallix::yrq {

namespace {

// Read end and write end of the pipe that carries the signal into the event loop; -1 means not
// made yet. It belongs to the process, not to one frame.
int gForwardPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions, so this one writes a single byte and
// leaves the window work to the notifier set up in ListenForComeForward. A full pipe drops the
// byte without harm, as the bytes already waiting wake the notifier.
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
    // Copies exactly six characters, widening each, so kMonitorVersion must hold at least six.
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
    IniFile yrq(setup_.paths.yrqIni);
    // The outcome is only reported at the end of the constructor, once the view and the status bar
    // stand.
    const bool handleWritten = yrq_ini::WriteInstanceHandle(yrq, InstanceToken::Self().ToString());
    SetCaption(LoadString(IDS_TITLE));
    if (setup_.corporate) {
        SetStayOnTop(true);
        SetBorderStyle(BorderStyle::Single);
    }
    view_ = std::make_unique<CYRQView>(*this, setup_);
    view_->Dock(*this, 0, 0);
    view_->Show();
    LayOut();
    statusBar.SetMessageWrap(true);
    statusBar.SetPaneText(0, LoadString(IDS_READY));

    printItem.OnClick = [this] { view_->PrintView(); };
    previewItem.OnClick = [this] { view_->PreviewView(); };
    setupItem.OnClick = [] { PageSetup(); };
    exitItem.OnClick = [this] { Close(); };
    commItem.OnClick = [this] { view_->OnCommSettings(); };
    eodItem.OnClick = [this] { view_->OnEodTask(); };
    storeItem.OnClick = [this] { view_->OnStoreNumber(); };
    viewMenu.OnClick = [this] { BuildChartDateMenu(); };
    BuildChartDateMenu();
    // The language menu is built each time the Tools menu opens.
    toolsMenu.OnClick = [this] { FindLanguageLibraries(); };
    aboutItem.OnClick = [this] { ShowAbout(); };
    // Set after LayOut, so the first sizing does not run through OnSized.
    OnResize = [this] { OnSized(); };

    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) { OnKey(key, shift); };
    OnClose = [this](CloseAction&) { view_->OnDestroy(); };
    if (!handleWritten)
        ShowNoticeOf(IDS_HANDLE_NOT_SAVED);
}

CMainFrame::~CMainFrame()
{
    // The notifier has no parent, so the frame has to delete it; that also ends the connection
    // whose lambda holds this frame.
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

void CMainFrame::DockStatus()
{
    // The status line takes the lines its text needs; the view the rest.
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    // The height depends on the width because the message wraps: a narrower window may need more
    // lines. When that leaves no height for the view, nothing is moved; otherwise only a part
    // whose bounds differ is set again.
    const int sh = statusBar.NeededHeight(cw);
    if (!view_ || ch <= sh)
        return;
    if (view_->Width() != cw || view_->Height() != ch - sh)
        view_->SetBounds(0, 0, cw, ch - sh);
    if (statusBar.Top() != ch - sh || statusBar.Width() != cw || statusBar.Height() != sh)
        statusBar.SetBounds(0, ch - sh, cw, sh);
}

void CMainFrame::OnKey(uint16_t& key, unsigned shift)
{
    // An exact match: Ctrl together with Shift or Alt is not taken as a shortcut.
    if (shift != ssCtrl)
        return;
    switch (AcceleratorOf(key, shift)) {
    case 32790: view_->OnRetry(); break;
    case 32792: view_->ResendTime(); break;
    case 32771: view_->OnCommSettings(); break;
    case 57607: view_->PrintView(); break;
    default: return;
    }
    // Reached only after a command has run; a key without one leaves through the default branch
    // with its value intact.
    key = 0;
}

unsigned CMainFrame::AcceleratorOf(uint16_t key, unsigned shift) const
{
    if (shift != ssCtrl || key < 'A' || key > 'Z')
        return 0;
    // Key 'P' is looked up as "Ctrl+P" in the resources in use, so the letter of a command can
    // change with the language.
    return Resources::Current().Accelerator(std::string("Ctrl+") + static_cast<char>(key));
}

void CMainFrame::SetStatusText(const std::u16string& text, unsigned id)
{
    // The id is kept so that ApplyLanguage can load the same message in the new language. A text
    // given with id 0 cannot be reloaded and gives way to the ready text at the next switch.
    statusStringId = id;
    statusBar.SetPaneText(0, text);
    DockStatus();
}

void CMainFrame::SetLock(int lock)
{
    // ApplySizeLimits, KeepProportion and FitProportion leave the window alone while this is set,
    // so the equal minimum and maximum below are not replaced.
    locked = lock;
    if (locked) {
        // Neither moved nor resized: the size is fixed where it stands.
        SetSizeConstraints(Width(), Height(), Width(), Height());
    }
}

void CMainFrame::LoadLanguage()
{
    languageIndex = yrq_ini::ReadLanguage(IniFile(setup_.paths.yrqIni));
    ApplyLanguage(languageIndex);
}

void CMainFrame::SaveLanguage()
{
    // Only the shared setup receives the index; YRQ.ini is not written here. ApplyLanguage has by
    // then replaced a 0 with the index it found for the user's locale.
    setup_.language = languageIndex;
}

void CMainFrame::ApplyLanguage(int index)
{
    if (index == 0)
        index = IndexOfLanguageId(LanguageIdOfLocale(UserLocaleName()), true);
    // The program's own language id stands unless a library is found below. Index 1 loads none,
    // and after a failed load languageIndex still holds the requested index while this id names
    // the program's language.
    currentLanguageId = programLanguageId;
    languageIndex = index;
    std::shared_ptr<const ResourceLibrary> library;
    if (index >= 2 && index <= kLanguageCount) {
        auto it = libraries.find(index);
        if (it == libraries.end()) {
            // A library that cannot be read stays unloaded and is tried
            // again at the next switch.
            const auto path = ProgramFilesFolderOf(setup_.installDir) / LibraryNameOf(index);
            if (auto loaded = ResourceLibrary::Load(ResolveCase(path)))
                it = libraries.emplace(index, std::make_shared<const ResourceLibrary>(std::move(*loaded))).first;
        }
        if (it != libraries.end()) {
            library = it->second;
            currentLanguageId = library->Language();
        }
    }
    // Must come before the captions, status text and title, which are all read through Resources.
    // The status bar is docked again because the translated message may wrap to another number of
    // lines.
    Resources::Current().UseLibrary(library);
    ApplyMenuTexts();
    statusBar.SetPaneText(0, LoadString(statusStringId != 0 ? statusStringId : IDS_READY));
    DockStatus();
    SetCaption(LoadString(IDS_TITLE));
    ApplySizeLimits();
    languageChanged = true;
    view_->Invalidate();
}

void CMainFrame::ApplyMenuTexts()
{
    const Resources& r = Resources::Current();
    fileMenu.SetCaption(r.MenuText("File"));
    printItem.SetCaption(r.MenuText("57607"));
    previewItem.SetCaption(r.MenuText("57609"));
    setupItem.SetCaption(r.MenuText("57606"));
    exitItem.SetCaption(r.MenuText("57665"));
    editMenu.SetCaption(r.MenuText("Edit"));
    commItem.SetCaption(r.MenuText("32771"));
    eodItem.SetCaption(r.MenuText("32798"));
    storeItem.SetCaption(r.MenuText("32794"));
    viewMenu.SetCaption(r.MenuText("View"));
    chartsMenu.SetCaption(r.MenuText("Charts"));
    toolsMenu.SetCaption(r.MenuText("Tools"));
    languageItem.SetCaption(r.MenuText("32797"));
    helpMenu.SetCaption(r.MenuText("Help"));
    aboutItem.SetCaption(r.MenuText("57664"));
}

// Entry 0 is the program's own language and entry i above it comes from languageFiles[i - 1]. The
// position gives the menu id, so two libraries yield ids kFirstLanguageItem to kFirstLanguageItem
// + 2.
void CMainFrame::FindLanguageLibraries()
{
    languageIds.assign(1, programLanguageId);
    languageFiles.clear();
    for (const auto& file : FindLanguageFiles(ProgramFilesFolderOf(setup_.installDir))) {
        const uint16_t id = GetFileLanguage(file);
        // A file without a language id is skipped, and the list stops growing at 255 entries, the
        // program's own included.
        if (id != 0 && languageIds.size() < 255) {
            languageIds.push_back(id);
            languageFiles.push_back(file);
        }
    }
    languageItems.clear();
    int checked = -1;
    for (std::size_t i = 0; i < languageIds.size(); ++i) {
        auto item = std::make_unique<MenuItem>(languageItem, LanguageItemText(languageIds[i]));
        const unsigned id = kFirstLanguageItem + static_cast<unsigned>(i);
        item->Tag = static_cast<int>(id);
        // Goes to the view and not straight to OnLanguageItem, which expects the password to have
        // been given and does not ask for it.
        item->OnClick = [this, id] { view_->OnLanguageCommand(id); };
        // Should two libraries carry the same id, the later one wins, so a single item is checked.
        if (languageIds[i] == currentLanguageId)
            checked = static_cast<int>(i);
        languageItems.push_back(std::move(item));
    }
    if (checked >= 0)
        languageItems[static_cast<std::size_t>(checked)]->SetChecked(true);
    languageItem.SetEnabled(true);
}

void CMainFrame::BuildChartDateMenu()
{
    chartItems.clear();
    const std::vector<ChartDate>& dates = view_->BuildChartDates();
    // The placeholder counts as an item, so ChartDateCount gives 1 here, not 0.
    if (dates.empty()) {
        // Chosen, the placeholder does nothing.
        chartItems.push_back(std::make_unique<MenuItem>(chartsMenu, LoadString(IDS_NO_CHART_DATA)));
        return;
    }
    for (std::size_t i = 0; i < dates.size(); ++i) {
        auto item = std::make_unique<MenuItem>(chartsMenu, dates[i].label);
        item->Tag = static_cast<int>(kFirstChartDate + i);
        // The item remembers a position in the view's date list, not the date itself, so the list
        // and this menu have to be rebuilt together.
        item->OnClick = [this, i] { view_->LoadChartDay(static_cast<int>(i)); };
        chartItems.push_back(std::move(item));
    }
}

MenuItem* CMainFrame::ChartDateItem(int i) const
{
    if (i < 0 || i >= static_cast<int>(chartItems.size()))
        return nullptr;
    return chartItems[static_cast<std::size_t>(i)].get();
}

MenuItem* CMainFrame::LanguageMenuItem(int i) const
{
    if (i < 0 || i >= static_cast<int>(languageItems.size()))
        return nullptr;
    return languageItems[static_cast<std::size_t>(i)].get();
}

std::u16string CMainFrame::LanguageItemText(uint16_t language)
{
    const std::string name = LocaleNameOfLanguageId(language);
    const QLocale locale(QString::fromStdString(name));
    QString lang = name.empty() || locale.language() == QLocale::C ? QString() : locale.nativeLanguageName();
    QString country = name.empty() || locale.language() == QLocale::C ? QString() : locale.nativeTerritoryName();
    const QString unknown = QString::number(language) + QStringLiteral(" - ???");
    if (lang.isEmpty())
        lang = unknown;
    if (country.isEmpty())
        country = unknown;
    return (lang + QStringLiteral(" (") + country + QStringLiteral(")")).toStdU16String();
}

void CMainFrame::OnLanguageItem(unsigned id)
{
    if (id < kFirstLanguageItem)
        return;
    // The check above keeps this unsigned subtraction from wrapping. The position refers to the
    // list as FindLanguageLibraries last built it.
    const std::size_t i = id - kFirstLanguageItem;
    if (i >= languageIds.size())
        return;
    ApplyLanguage(IndexOfLanguageId(languageIds[i], false));
}

void CMainFrame::ApplySizeLimits()
{
    if (locked)
        return;
    const TrackLimits t = SizeQuery(languageIndex, Width(), Height(), TrackLimits{0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX});
    SetSizeConstraints(t.minWidth, t.minHeight, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void CMainFrame::OnSized()
{
    // SetBounds and SetSizeConstraints can raise OnResize again; the flag turns those nested calls
    // away.
    if (sizing)
        return;
    // The size limits follow the new size; a limit that moves the window
    // is kept in proportion in turn.
    for (int round = 0; round < 3; ++round) {
        KeepProportion();
        const int w = Width();
        const int h = Height();
        sizing = true;
        ApplySizeLimits();
        sizing = false;
        if (Width() == w && Height() == h)
            break;
    }
    // The view fills the window above the status bar.
    DockStatus();
}

void CMainFrame::FitProportion()
{
    if (locked || Window()->isMaximized() || Window()->isMinimized() || Width() <= 0 || Height() <= 0)
        return;
    // As a drag of the edge that makes the window larger: for a square the
    // height follows the width, for the wider languages the width follows
    // the height (the form keeps its designed size and type, on a desktop
    // that has the room); then the smallest size of the language.
    // The window of the form as designed (a language's smallest size may
    // have made it smaller already).
    const int w = std::max(Width(), view_->CaptureSize().width());
    // The view's designed height plus the status bar plus what the window frame adds around the
    // client area.
    const int h = std::max(Height(), view_->CaptureSize().height() + StatusBar::kHeight + Height() - ClientHeight());
    WindowRect r = SizingDrag(languageIndex, DragEdge::Right, WindowRect{0, 0, w, h});
    const WindowRect wider = SizingDrag(languageIndex, DragEdge::Bottom, WindowRect{0, 0, w, h});
    const QRect work = DesktopWorkArea();
    // Takes the wider shape if following the width would lose height and the desktop has room. For
    // 17 : 10 of the whole rectangle, 800 x 600 would shrink to about 470 high, so 1020 x 600 is
    // used when the work area is at least 1028 x 630. A square grows to 800 x 800 and stays with
    // the first result.
    if (r.bottom < h && wider.right >= w && wider.right + 8 <= work.width() && wider.bottom + 30 <= work.height())
        r = wider;
    const TrackLimits t = SizeQuery(languageIndex, r.right, r.bottom, TrackLimits{0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX});
    if (r.bottom < t.minHeight)
        r = SizingDrag(languageIndex, DragEdge::Bottom, WindowRect{0, 0, r.right, t.minHeight});
    if (r.right < t.minWidth)
        r = SizingDrag(languageIndex, DragEdge::Right, WindowRect{0, 0, t.minWidth, r.bottom});
    SetBounds(Left(), Top(), r.right, r.bottom);
    // Read back, not copied from r, since the window's limits may have changed the size;
    // KeepProportion compares the next size with these.
    lastWidth = Width();
    lastHeight = Height();
}

void CMainFrame::ShowNotice(const std::u16string& text)
{
    OpenNotice(text, [text] { return text; });
}

void CMainFrame::ShowNoticeOf(unsigned stringId)
{
    // Keyed by the string's id and not its text, so a language switch while the box is open does
    // not let a second one through.
    OpenNotice(u"#" + std::u16string(1, static_cast<char16_t>(stringId & 0xFFFF)),
               [stringId] { return LoadString(stringId); });
}

void CMainFrame::OpenNotice(const std::u16string& key, std::function<std::u16string()> text)
{
    // Entered before the box is queued, so a repeat is also dropped while the first is still
    // waiting to open.
    if (!openNotices_.insert(key).second)
        return;  // that box is open already
    // Out of the handler in hand (a timer's handler does not run again
    // while it is still running), so the box's own loop runs the timers.
    QTimer::singleShot(0, Window(), [this, key, text = std::move(text)] {
        if (!Application::Terminated())
            ShowMonitorBox(text(), MB_OK);
        // Runs after the box has closed, or at once when the program is ending, so the same notice
        // can be shown again later.
        openNotices_.erase(key);
    });
}

void CMainFrame::KeepProportion()
{
    const int w = Width();
    const int h = Height();
    // A window that must keep its shape only has its size recorded, as does the first call, when
    // lastWidth is still 0. Later the edge is told from the change: 600 x 600 to 700 x 600 counts
    // as the right edge, to 700 x 650 as the bottom one.
    if (locked || Window()->isMaximized() || Window()->isMinimized() || lastWidth == 0) {
        lastWidth = w;
        lastHeight = h;
        return;
    }
    // A drag of the bottom edge (the height changed) moves the right edge
    // to fit; a drag of the right edge moves the bottom edge.
    const DragEdge edge = h != lastHeight ? DragEdge::Bottom : DragEdge::Right;
    lastWidth = w;
    lastHeight = h;
    if (w == 0 || h == 0)
        return;
    const WindowRect r = SizingDrag(languageIndex, edge, WindowRect{0, 0, w, h});
    if (r.right != w || r.bottom != h) {
        sizing = true;
        SetBounds(Left(), Top(), r.right, r.bottom);
        sizing = false;
        lastWidth = Width();
        lastHeight = Height();
    }
}

void CMainFrame::FormatLongDate(std::u16string& out, std::optional<TimePoint> date, bool remember)
{
    // With remember set, the date is stored, and an empty one means today from then on. Without it
    // the date passed in is ignored and the stored one is formatted.
    if (remember)
        chosenDate = date;
    else
        date = chosenDate;
    out = yrq::FormatLongDate(date.value_or(Now()));
}

void CMainFrame::FormatShortTime(std::u16string& out, TimePoint time)
{
    // The namespace prefix is needed: a plain FormatShortTime would find this method instead of
    // the free function.
    out = yrq::FormatShortTime(time);
}

void CMainFrame::RemovePrintPreview()
{
    previewItem.SetVisible(false);
}

void CMainFrame::ShowAbout()
{
    CAboutDlg about;
    const Resources& r = Resources::Current();
    // The dialog is built anew each time, so these texts follow the language in use; the version
    // and maker lines keep what the constructor gave them.
    about.SetCaption(r.DialogText(100, 0));
    about.okButton.SetCaption(r.DialogText(100, 1));
    about.titleLabel.SetCaption(r.DialogText(100, 1001));
    about.ShowModal();
}

void CMainFrame::ListenForComeForward()
{
    // Made once and before the handler is installed. Non-blocking ends keep the handler from
    // stalling and let the read loop below stop at an empty pipe; close-on-exec keeps the pipe out
    // of programs started from here.
    if (gForwardPipe[0] < 0 && ::pipe2(gForwardPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action{};
    action.sa_handler = OnComeForwardSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that the signal interrupts resume where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(ComeForwardSignal(), &action, nullptr);
    forwardNotifier_ = new QSocketNotifier(gForwardPipe[0], QSocketNotifier::Read);
    QObject::connect(forwardNotifier_.data(), &QSocketNotifier::activated, [this] {
        char buf[16];
        // Empties the pipe first, so several signals in a row bring the window forward once.
        while (::read(gForwardPipe[0], buf, sizeof buf) > 0) {
        }
        ComeForward();
    });
}

}  // namespace pallix::yrq
