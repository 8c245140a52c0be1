// The kitchen monitor YRQ reads whole in every language it has a language
// file for: its main view at its start size and at its smallest, today and a
// past day, with a busy day's counts, after a language switch from the menu;
// every dialog it opens (restaurant number, end-of-day task in its states,
// communication settings, the password of the language switch, About), its
// boxes, the two chart windows (also on a desktop of 800 x 480) and the
// printed pages. One test case per language index. Set
// PALLIX_LAYOUT_PICTURES to a folder to get a picture of every window checked.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorPolling.h"
#include "monitor/MonitorSetup.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CChartDlgs.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/CYRQView.h"
#include "monitor/forms/MonitorPrint.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "scheduler/TaskStore.h"
#include "platform/WinPath.h"
#include "tests/common/LayoutCheck.h"
#include "ui/Desktop.h"
#include "ui/InstallationPassword.h"
#include "ui/QtModal.h"
#include "ui/QtText.h"
#include "ui/Timer.h"

namespace pallix::test {
namespace {

namespace fs = std::filesystem;
using namespace pallix::yrq;

// The monitor's language indexes (0, the user's locale, aside).
const char* const kMonitorLanguages[kLanguageCount + 1] = {
    "Default", "English",   "Spanish",    "German",   "FrenchCanadian", "Dutch",   "Japanese", "Swedish",
    "Norwegian", "Russian", "Korean",     "ChineseTrad", "ChineseSimp", "Danish", "Bulgarian", "Italian",
    "Portuguese", "Slovak", "Turkish",    "Thai",     "PortugueseBrazil", "Czech", "Hungarian", "Polish",
    "Romanian", "SwissFrench", "Slovenian", "Finnish", "Hebrew"};

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

int DateByte(int year, int month) { return ((year & 15) << 4) | (month & 15); }

// Marks a text that the picture leaves out (a list would scroll to it).
const QString kNotInPicture = QStringLiteral("(not in the picture) ");

// What a window's picture holds where: the texts of its labels, buttons and
// lists, in the picture's coordinates (the place each control gives its text).
std::vector<DrawnText> TextsInPicture(const QWidget& client) {
    std::vector<DrawnText> texts;
    const auto place = [&](const QWidget& w, const QRect& r) { return QRect(w.mapTo(&client, r.topLeft()), r.size()); };
    for (const QWidget* w : client.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&client)) continue;
        if (auto* label = qobject_cast<const QLabel*>(w); label != nullptr && !label->text().trimmed().isEmpty())
            texts.push_back({label->text(), place(*w, w->rect())});
        else if (auto* button = qobject_cast<const QAbstractButton*>(w); button != nullptr && !button->text().isEmpty())
            texts.push_back({button->text(), place(*w, w->rect())});
        else if (auto* tree = qobject_cast<const QTreeWidget*>(w)) {
            const QWidget* viewport = tree->viewport();
            if (!tree->isHeaderHidden())
                for (int c = 0; c < tree->columnCount(); ++c) {
                    const QHeaderView* h = tree->header();
                    if (tree->headerItem()->text(c).isEmpty()) continue;
                    texts.push_back({tree->headerItem()->text(c),
                                     place(*h, QRect(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height()))});
                }
            // A cell that the list shows only when scrolled is not in the picture.
            const QRect shown = viewport->rect();
            for (int r = 0; r < tree->topLevelItemCount(); ++r)
                for (int c = 0; c < tree->columnCount(); ++c) {
                    const QString text = tree->topLevelItem(r)->text(c);
                    if (text.isEmpty()) continue;
                    const QRect cell = tree->visualRect(tree->model()->index(r, c));
                    const QRect seen = cell & shown;
                    const bool whole = seen.height() == cell.height() &&
                                       seen.width() >= QFontMetrics(tree->font()).horizontalAdvance(text) + 4;
                    texts.push_back({whole ? text : kNotInPicture + text, place(*viewport, cell)});
                }
        }
    }
    return texts;
}

class YRQLayout : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        SetClock(&clock_);
        root_ = fs::path(::testing::TempDir()) / ("yrq-layout-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        folder_ = root_ / "YRQ Pallix";
        pcp_ = root_ / "POSInterface";
        fs::create_directories(folder_ / "Data" / "Inbox");
        fs::create_directories(folder_ / "Charts");
        fs::create_directories(pcp_);
        fs::create_directories(root_ / "Windows" / "Tasks");
        ::setenv("PALLIX_DRIVES", ("C=" + root_.string()).c_str(), 1);
        ::setenv("PALLIX_WINDIR", (root_ / "Windows").c_str(), 1);
        ::setenv("PALLIX_PRINT_DIR", (root_ / "Printouts").c_str(), 1);
        ::setenv("PALLIX_COM1", (root_ / "no-controller").c_str(), 1);
        const char* all = std::getenv("LC_ALL");
        savedLcAll_ = all ? std::optional<std::string>(all) : std::nullopt;
        ::setenv("LC_ALL", "C", 1);
        OverrideProgramPathForTesting(folder_ / "YRQ");
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(PALLIX_SOURCE_DIR) / "monitor" / "resources"))
            fs::copy_file(e.path(), folder_ / e.path().filename());
        WriteInstallation();
        Timer::SetDrivenByHand(true);
        if (const char* pictures = std::getenv("PALLIX_LAYOUT_PICTURES")) pictures_ = pictures;
    }
    void TearDown() override {
        SetDesktopSizeForTests(0, 0);
        Form::SetModalRunner(nullptr);
        Timer::SetDrivenByHand(false);
        Resources::Current().UseLibrary(nullptr);
        OverrideProgramPathForTesting({});
        for (const char* name : {"PALLIX_DRIVES", "PALLIX_WINDIR", "PALLIX_PRINT_DIR", "PALLIX_COM1"}) ::unsetenv(name);
        if (savedLcAll_) ::setenv("LC_ALL", savedLcAll_->c_str(), 1);
        else ::unsetenv("LC_ALL");
        SetClock(nullptr);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // An installation in its third month: a store number, the language of
    // the case, dial-up, the managers' schedule, the products of the day
    // before and thirty busy days in the data file.
    void WriteInstallation() {
        IniFile(pcp_ / "PCPallix.ini").WriteString("Communication Port", "Port", "1");
        IniFile yrq(folder_ / "YRQ.ini");
        yrq.WriteString("Settings", "XWNum", "R0004217");
        yrq.WriteString("Settings", "Language", std::to_string(GetParam()));
        yrq.WriteString("Settings", "Connection", "2");
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", pcp_ / "PCPallixDefaults.ini"));
        IniFile(folder_ / "YrqFtpDefaults.ini").WriteString("NetUser", "PW", "615724");
        IniFile(folder_ / "YrqFtp.ini").WriteString("NetTelephoneNumber", "PhoneNumber", "18005550199");
        IniFile(folder_ / "YrqFtp.ini").WriteString("NetUser", "Name", "xwc-dialup");

        const LocalTime y = ToLocal(Now() - std::chrono::hours(24));
        char section[16];
        std::snprintf(section, sizeof section, "%04d.%02d.%02d", y.year, y.month, y.day);
        std::ofstream(pcp_ / "LaborCfg.txt") << "[Manager Names]\r\nName1=Maria Lopez\r\nName2=Christopher Montgomery\r\n"
                                             << "[" << section << "]\r\nCount=2\r\nForecast=NONE\r\n"
                                             << "1a=Maria Lopez\r\n1b=Open, 4:00pm\r\n1c=-1, 960\r\n"
                                             << "2a=Christopher Montgomery\r\n2b=4:00pm, Close\r\n2c=960, -1\r\n";
        static const char* const kNames[2][24] = {
            {"EGGSND", "HOTCAK", "SAUSAG", "HASHBR", "BISCUT", "MUFFIN", "BURRTO", "BAGEL", "OATMEL", "PARFAI", "CHKBIS",
             "STEAKB", "PANCAK", "WAFFLE", "FRTOST", "GRITS", "OMELET", "CROISS", "DANISH", "BACON", "HAM", "SAUSEG",
             "EGGWHT", "FRUIT"},
            {"BURGER", "CHEESE", "CHICKN", "NUGGET", "FISH", "FRIES", "DBLQTR", "BIGMAC", "MCCHKN", "SPICY", "WRAP",
             "SALAD", "APPLPI", "SUNDAE", "SHAKE", "COOKIE", "TENDER", "RIBSND", "QTRPND", "ANGUS", "CRISPY", "GRILLD",
             "DELUXE", "WINGS"}};
        std::string products = "[" + std::string(section) + "]\r\n";
        for (int dp = 0; dp < 2; ++dp)
            for (int p = 0; p < 24; ++p)
                products += "DP" + std::to_string(dp + 1) + "P" + std::to_string(p + 1) + "=" + kNames[dp][p] + "\r\n";
        std::ofstream(folder_ / "Data" / "R0004217_Products.yrq", std::ios::binary) << products;

        // Thirty days watched from 5:00 to midnight; the day before a busy
        // one with hundreds of errors of every kind in every period.
        std::string lines;
        auto record = [&](int minute, int f2, int event, int f4) {
            char text[40];
            std::snprintf(text, sizeof text, "{%04d,%03d,%03d,%03d,000}\r\n", minute, f2, event, f4);
            lines += text;
        };
        for (int back = 30; back >= 1; --back) {
            const LocalTime d = ToLocal(Now() - std::chrono::hours(24 * back));
            const int byte = DateByte(d.year, d.month);
            record(300, d.day, 11, byte);
            for (int m = 360; m < 1440; ++m) {
                if (m % 15 == 0) record(m, d.day, 14, byte);
                const int every = back == 1 ? 2 : 9 + back % 5;
                if (m % every == 0) record(m, (m / every) % 24, 1 + m % 3, m < 630 ? 0 : 1);
            }
        }
        const LocalTime today = LocalNow();
        record(0, today.day, 10, DateByte(today.year, today.month));
        std::ofstream(folder_ / "Data" / "R0004217_Data.yrq", std::ios::binary) << lines;
    }

    std::string Name() const { return kMonitorLanguages[GetParam()]; }

    void Picture(const QWidget& window, const std::string& view) {
        if (pictures_.empty()) return;
        fs::create_directories(pictures_);
        const_cast<QWidget&>(window).grab().save(QString::fromStdString((fs::path(pictures_) / ("YRQ-" + Name() + "-" + view + ".png")).string()));
    }

    // Checks one window as it stands; `view` names it in the failure.
    void Check(const QWidget& window, const std::string& view, const LayoutCheckOptions& options = {}) {
        Settle();
        Picture(window, view);
        const std::vector<LayoutFault> faults = CheckLayout(window, options);
        if (!faults.empty()) ADD_FAILURE() << view << ":\n" << Describe(faults);
    }
    void Check(const Form& form, const std::string& view) { Check(*form.Window(), view); }

    // A window of a desktop `work` pixels large lies on it, with room for
    // its frame (a caption bar of 30 pixels, borders of 4).
    static void OnDesktop(const Form& form, const QSize& work, const std::string& view) {
        EXPECT_LE(form.Width() + 8, work.width()) << view << ": wider than the desktop";
        EXPECT_LE(form.Height() + 30, work.height()) << view << ": higher than the desktop";
    }

    // The view shows every control of the day whole within itself: the
    // clock and the date line under the lists, no sliver of either.
    static void WholeView(CYRQView& v, const std::string& view) {
        // (the date line's lowest pixels may pass the bottom, as the form has it)
        const QRect inside(0, 0, v.ClientWidth(), v.ClientHeight());
        for (const Control* c : {static_cast<const Control*>(&v.clock), static_cast<const Control*>(&v.bottomDate),
                                 static_cast<const Control*>(&v.viewToday), static_cast<const Control*>(&v.topDate),
                                 static_cast<const Control*>(&v.holdList), static_cast<const Control*>(&v.delayList)}) {
            if (!c->Visible()) continue;
            const QRect r(c->Left(), c->Top(), c->Width(), c->Height());
            EXPECT_TRUE(inside.adjusted(0, 0, 0, 3).contains(r)) << view << ": a control at " << r.x() << "," << r.y() << " " << r.width()
                                            << "x" << r.height() << " leaves the view";
            EXPECT_GE(r.height(), 16) << view << ": a sliver at " << r.x() << "," << r.y();
        }
        if (v.clock.Visible()) {
            EXPECT_GT(v.clock.Top(), v.holdList.Top() + v.holdList.Height()) << view;
        }
    }

    // A printed picture of `client` (its texts where the picture has them)
    // on a page: every text lies on the paper, within what a printer
    // leaves blank at its edges, and the picture keeps its proportions.
    void CheckPrintout(const QWidget& client, const QImage& picture, bool landscape, const std::string& view) {
        ASSERT_FALSE(picture.isNull()) << view;
        const PrintedPage page = PrintedPageOf(picture.size(), landscape);
        const double sx = static_cast<double>(page.image.width()) / picture.width();
        const double sy = static_cast<double>(page.image.height()) / picture.height();
        EXPECT_NEAR(sx, sy, 0.01) << view << ": the picture is squeezed onto the page";
        std::vector<DrawnText> lines;
        for (const DrawnText& t : TextsInPicture(client)) {
            const QRect r(page.image.x() + static_cast<int>(t.rect.x() * sx), page.image.y() + static_cast<int>(t.rect.y() * sy),
                          static_cast<int>(t.rect.width() * sx), static_cast<int>(t.rect.height() * sy));
            lines.push_back({t.text, r});
        }
        const int margin = kScreenDpi / 4;  // what a printer leaves blank, in screen pixels
        const QRect printable(margin, margin, page.paper.width() - 2 * margin, page.paper.height() - 2 * margin);
        // Cells of one list touch: only the paper is checked here, the
        // window's own check found their overlaps.
        std::vector<LayoutFault> faults;
        for (const DrawnText& line : lines) {
            if (line.text.startsWith(kNotInPicture)) faults.push_back({view, line.text.toStdString(), "cut from the printout"});
            for (const LayoutFault& f : CheckPage(view, printable, {line})) faults.push_back(f);
        }
        EXPECT_TRUE(faults.empty()) << Describe(faults);
        if (!pictures_.empty())
            picture.save(QString::fromStdString((fs::path(pictures_) / ("YRQ-" + Name() + "-" + view + ".png")).string()));
    }

    // Today as a busy kitchen has it: counts of every kind, the lists full.
    static void BusyToday(CYRQView& v, const std::u16string& letter) {
        v.SetControlText(IDC_GRADE_LETTER, letter);
        v.SetControlText(IDC_HOLD_COUNT, u"48");
        v.SetControlText(IDC_OVERCOOK_COUNT, u"126");
        v.SetControlText(IDC_DELAY_COUNT, u"37");
        for (int list : {IDC_HOLD_LIST, IDC_OVERCOOK_LIST, IDC_DELAY_LIST})
            for (int row = 0; row < 6; ++row)
                v.SetListCell(list, row, 1, row == 5 ? u"248" : Utf8ToWide(std::to_string(17 + 23 * row)));
    }

    // The smallest window of the language, as a drag to it leaves it.
    static void Smallest(CMainFrame& frame) {
        frame.SetBounds(frame.Left(), frame.Top(), frame.Window()->minimumWidth(), frame.Window()->minimumHeight());
        Settle();
    }

    // The language menu's item of language index `index`.
    static int MenuItemOf(CMainFrame& frame, int index) {
        frame.toolsMenu.Click();
        for (std::size_t i = 0; i < frame.LanguageIds().size(); ++i)
            if (IndexOfLanguageId(frame.LanguageIds()[i], false) == index) return static_cast<int>(i);
        return -1;
    }

    // The boxes and the password prompt as the real window layer shows
    // them: each is checked and closed as soon as it is up.
    void CheckRealDialogs(const std::string& view, const std::function<void()>& open) {
        QtModalService real;
        SetModalService(&real);
        bool seen = false;
        std::function<void()> look;
        look = [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr) {
                QTimer::singleShot(10, look);
                return;
            }
            seen = true;
            Check(*box, view);
            // Its buttons speak the language in use.
            const std::u16string ok = Resources::Current().DialogText(102, 1);
            const std::u16string cancel = Resources::Current().DialogText(102, 2);
            for (const QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
                const std::u16string text = FromQ(b->text().remove(u'&'));
                if (b->isVisible() && !text.empty()) {
                    EXPECT_TRUE(text == ok || text == cancel) << view << ": button \"" << b->text().toStdString() << "\"";
                }
            }
            box->close();
        };
        QTimer::singleShot(0, look);
        open();
        SetModalService(&modal_);
        EXPECT_TRUE(seen) << view << ": no box came up";
    }

    FixedClock clock_{FromLocal(2026, 9, 30, 12, 0, 30)};  // a Wednesday: the longest English long date
    fs::path root_, folder_, pcp_;
    std::string pictures_;
    std::optional<std::string> savedLcAll_;
    ScriptedModal modal_;

    struct PrintedPage {
        QSize paper;  // the page in screen pixels
        QRect image;  // where the picture goes on it
    };
    static PrintedPage PrintedPageOf(const QSize& picture, bool landscape);
};

YRQLayout::PrintedPage YRQLayout::PrintedPageOf(const QSize& picture, bool landscape) {
    // US Letter, as the printer's PDF canvas has it.
    const QSize paper = landscape ? QSize(11 * kScreenDpi, 17 * kScreenDpi / 2) : QSize(17 * kScreenDpi / 2, 11 * kScreenDpi);
    const QRect r = PrintedImagePlacement(picture.width(), picture.height(), paper.width(), paper.height());
    return {paper, r};
}

TEST_P(YRQLayout, EveryWindowReadsWhole) {
    const int language = GetParam();
    auto setup = LoadSetup("");
    ASSERT_TRUE(setup);
    Form::SetModalRunner([](Form& f) { f.SetModalResult(mrCancel); });
    modal_.Expect(ModalKind::MessageBox, u"", IDOK);  // no controller on the port
    CMainFrame frame(*setup);
    CYRQView& v = frame.View();
    frame.Show();
    ASSERT_TRUE(v.OnInitialUpdate());
    Settle();  // the box about the missing controller comes and is answered
    ASSERT_EQ(frame.LanguageIndex(), language);

    // Today: no data yet, then a busy day's counts; at the start size and at
    // the smallest.
    Check(frame, "today-nodata");
    BusyToday(v, u"A+");
    Check(frame, "today");
    WholeView(v, "today");
    const QSize start(frame.Width(), frame.Height());
    Smallest(frame);
    Check(frame, "today-smallest");
    WholeView(v, "today-smallest");
    BusyToday(v, u"?");
    Check(frame, "today-smallest-nodata");
    // The status line's texts, the longest of them at the smallest size.
    for (unsigned id : {IDS_TIMED_OUT_STOP, IDS_TIMED_OUT, IDS_GETTING_RECORD, IDS_COUNTDOWN, IDS_HANDSHAKING,
                        IDS_RETRIEVING}) {
        frame.SetStatusText(FormatMessageText(LoadString(id), {1598, 1600}), id);
        Check(frame, "status" + std::to_string(id));
    }
    frame.SetStatusText(LoadString(IDS_READY), 0);
    frame.SetBounds(frame.Left(), frame.Top(), start.width(), start.height());
    Settle();

    // A past day from View > Charts, and back to today.
    frame.viewMenu.Click();
    ASSERT_GT(frame.ChartDateCount(), 1);
    frame.ChartDateItem(0)->Click();
    ASSERT_TRUE(v.viewToday.Visible());
    Check(frame, "pastday");
    WholeView(v, "pastday");
    Smallest(frame);
    Check(frame, "pastday-smallest");
    WholeView(v, "pastday-smallest");

    // The chart windows of that day, on this desktop and on a small one.
    for (const QSize desktop : {QSize(1280, 1024), QSize(800, 480)}) {
        SetDesktopSizeForTests(desktop.width(), desktop.height());
        const std::string at = desktop.width() == 1280 ? "" : "-800x480";
        // On a desktop smaller than a chart the window scrolls: its client
        // area is checked whole, and the window lies on the desktop.
        const auto chart = [&](Form& f, const std::string& name) {
            if (at.empty()) {
                Check(f, name);
                return;
            }
            Check(*f.Client(), name);
            OnDesktop(f, desktop, name);
        };
        Form::SetModalRunner([&](Form& f) {
            chart(f, "gradechart" + at);
            auto& d = static_cast<CGradeChartDlg&>(f);
            d.showPoor.SetChecked(true);
            d.OnShowMode();
            chart(f, "gradechart-poor" + at);
            f.SetModalResult(mrOk);
        });
        v.gradeCharts.Click();
        Form::SetModalRunner([&](Form& f) {
            chart(f, "errorchart" + at);
            f.SetModalResult(mrOk);
        });
        v.errorCharts.Click();
    }
    SetDesktopSizeForTests(1280, 1024);

    // The printouts of the chart windows (landscape, as they print) and of
    // the view (the printer's orientation: portrait).
    {
        CErrorChartDlg& d = v.errorChartDlg;
        d.OnInitDialog();
        d.Show();
        Settle();
        d.LayOut(true);
        Check(d, "errorchart-printed");
        const QImage picture = d.Client()->grab().toImage();
        CheckPrintout(*d.Client(), picture, true, "errorchart-page");
        d.Hide();
    }
    {
        CGradeChartDlg& d = v.gradeChartDlg;
        d.OnInitDialog();
        d.Show();
        Settle();
        CheckPrintout(*d.Client(), d.Client()->grab().toImage(), true, "gradechart-page");
        d.Hide();
    }
    frame.SetBounds(frame.Left(), frame.Top(), start.width(), start.height());
    Settle();
    CheckPrintout(*v.Client(), v.Client()->grab().toImage(), false, "pastday-page");

    v.viewToday.Click();
    Settle();
    Check(frame, "backtotoday");

    // The dialogs the monitor opens (the restaurant number also as the
    // first start asks for it: no number yet).
    IniFile yrq(folder_ / "YRQ.ini");
    const std::pair<std::string, std::function<void()>> dialogs[] = {
        {"restaurantnumber", [&] { v.storeNumberDlg.DoModal(); }},
        {"restaurantnumber-first",
         [&] {
             yrq.WriteString("Settings", "XWNum", "R0000000");
             v.storeNumberDlg.DoModal();
             yrq.WriteString("Settings", "XWNum", "R0004217");
         }},
        {"commsettings", [&] { v.commSettingsDlg.DoModal(); }},
        {"commsettings-test",
         [&] {
             v.commSettingsDlg.testButton.Show();
             v.commSettingsDlg.DoModal();
         }},
        {"about", [&] { frame.ShowAbout(); }},
    };
    for (const auto& [name, open] : dialogs) {
        Form::SetModalRunner([&, view = name](Form& f) {
            Check(f, view);
            f.SetModalResult(mrCancel);
        });
        open();
    }

    // The end-of-day task dialog: no task, then a task in each state its
    // last run can leave, and every text its result line shows.
    CEodTaskDlg& eod = v.eodTaskDlg;
    eod.SetFtpIniPath(setup->yrqFtpPath);
    eod.Wrapper().SetRunner("/bin/true");
    eod.OnInitDialog();
    eod.Show();
    Check(eod, "eodtask-notask");
    std::optional<ServiceLock> service = ServiceLock::Acquire(root_ / "Windows" / "Tasks");
    ASSERT_TRUE(service);
    struct Run {
        int exitCode;
        std::uint32_t status;
        int hoursAgo;
    };
    const Run runs[] = {{0, kTaskReady, 1},  {0, kTaskReady, 23}, {4, kTaskReady, 1},    {6, kTaskReady, 1},
                        {7, kTaskReady, 1},  {0, kTaskDisabled, 1}, {0, kTaskHasNotRun, 1}, {0, kTaskRunning, 1}};
    for (const Run& run : runs) {
        TaskRecord t;
        t.name = "Nightly";
        t.applicationName = "C:\\YRQ Pallix\\YRQ.exe";
        t.parameters = "/x";
        t.workingDirectory = "C:\\YRQ Pallix";
        t.nextRunTime = Now() + std::chrono::hours(14);
        t.mostRecentRunTime = Now() - std::chrono::hours(run.hoursAgo);
        t.exitCode = run.exitCode;
        t.status = run.status;
        ASSERT_TRUE(TaskStore().Write(t));
        eod.OnInitDialog();
        if (run.status == kTaskRunning) eod.OnTimer(1);
        else eod.OnViewResults();
        Check(eod, "eodtask-" + std::to_string(run.exitCode) + "-" + std::to_string(run.status & 0xF) + "-" +
                       std::to_string(run.hoursAgo));
    }
    for (unsigned id : {58039u, 58040u, 58041u, 58042u, 58043u, 58044u, 58045u, 58046u, 58047u, 58048u, 58052u, 58053u}) {
        eod.resultLabel.SetCaption(u"/ " + LoadString(id));
        Check(eod, "eodtask-result" + std::to_string(id));
    }
    // A night that will not run, with the longest problem the result shows.
    eod.resultLabel.SetCaption(LoadString(IDS_TASK_WILL_NOT_RUN) +
                               u"\nNightly End of Day: the file is larger than any task file (over 64 KB): it is not "
                               u"read; WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\u2026");
    Check(eod, "eodtask-problem");
    eod.Hide();

    // The password prompt of the language switch and the monitor's boxes,
    // as the window layer shows them.
    CheckRealDialogs("password", [&] { v.passwordDlg.DoModal(); });
    for (unsigned id : {IDS_PROBLEM_CONNECTING, IDS_WRONG_PASSWORD, IDS_DONE, IDS_ERROR, IDS_CANT_FIND_INI,
                        IDS_SETTINGS_NOT_SAVED, IDS_STORE_NOT_SAVED, IDS_HANDLE_NOT_SAVED})
        CheckRealDialogs("box" + std::to_string(id), [&] { ShowMonitorBox(LoadString(id), id == IDS_WRONG_PASSWORD ? MB_OK : MB_OKCANCEL); });

    // A language switch from the menu: the view reads whole in the new
    // language at once, without a resize; then back.
    const int other = language == 19 ? kRussian : 19;  // to Thai; from Thai to Russian
    const int item = MenuItemOf(frame, other);
    ASSERT_GE(item, 0);
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    frame.LanguageMenuItem(item)->Click();
    Settle();
    ASSERT_EQ(frame.LanguageIndex(), other);
    BusyToday(v, u"A+");
    Check(frame, std::string("switched-") + kMonitorLanguages[other]);
    // (The Chinese files are chosen in YRQ.ini only: the menu lists none.)
    const int back = MenuItemOf(frame, language);
    if (back >= 0) {
        modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
        frame.LanguageMenuItem(back)->Click();
    } else {
        ASSERT_TRUE(language == 11 || language == 12) << "no menu item of the language";
        frame.ApplyLanguage(language);
    }
    Settle();
    ASSERT_EQ(frame.LanguageIndex(), language);
    Check(frame, "switched-back");

    v.OnDestroy();
}

INSTANTIATE_TEST_SUITE_P(Languages, YRQLayout, ::testing::Range(1, kLanguageCount + 1),
                         [](const ::testing::TestParamInfo<int>& param) { return kMonitorLanguages[param.param]; });

}  // namespace
}  // namespace pallix::test
