// PC Pallix reads whole in every language of its Language menu: the main
// window with each of its six pages (and each day part of the pages that
// have them), the forecast and label printer boxes, every dialog, the
// message box with every message of the catalogue, and the printed Half
// Hour Sales report. One test case per language index, so the languages run
// side by side. Set PALLIX_LAYOUT_PICTURES to a folder to get a picture of
// every window checked.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPixmap>
#include <QTableWidget>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controller/forms/TCommDiagnostics.h"
#include "controller/forms/TDataTransfer.h"
#include "controller/forms/TKPUpdate.h"
#include "forecast/ForecastModel.h"
#include "forecast/forms/TNewMixSales.h"
#include "core/EnglishTrans.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "pcpallix/MainWindowCaptions.h"
#include "pcpallix/PCPallixForms.h"
#include "pcpallix/TForm1.h"
#include "pcpallix/TForm7.h"
#include "pcpallix/TForm9.h"
#include "pcpallix/THelpGroupBox.h"
#include "pcpallix/TLP2Address.h"
#include "pcpallix/TNameForecastDlg.h"
#include "pcpallix/TPasswordDlg.h"
#include "pcpallix/TYRQStatusDlg.h"
#include "languages/LanguageFactory.h"
#include "planning/DayPartSales.h"
#include "planning/PlanningLink.h"
#include "planning/forms/HalfHourReport.h"
#include "planning/forms/HotAirWarmer.h"
#include "planning/forms/PlanningDialogs.h"
#include "planning/forms/TForm5.h"
#include "planning/forms/THalfHourSales.h"
#include "planning/forms/TMgrSchedule.h"
#include "planning/forms/TProductMix.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "tests/common/LayoutCheck.h"
#include "ui/Application.h"
#include "ui/InstallationPassword.h"
#include "ui/PdfCanvas.h"
#include "ui/Desktop.h"
#include "ui/QtText.h"
#include "ui/Timer.h"

namespace pallix::test {
namespace {

namespace fs = std::filesystem;

// The languages of the Language menu by index (the menu's own captions).
const char* const kLanguageNames[30] = {
    "English",  "Spanish", "German",     "FrenchCanadian", "Dutch",    "JapaneseHidden", "Swedish",   "Norwegian",
    "Russian",  "Korean",  "ChineseTrad", "ChineseSimp",   "Italian",  "Portuguese",     "Bulgarian", "Slovak",
    "Turkish",  "Danish",  "Thai",       "Japanese",       "Czech",    "PortugueseBrazil", "Hungarian", "Polish",
    "Romanian", "SwissFrench", "Slovenian", "French",      "Hebrew",   "Mongolian"};

void Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// A canvas that draws on the printer's PDF canvas and keeps where each text went.
class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(PdfCanvas& pdf) : pdf_(pdf) {}
    int Resolution() const override { return pdf_.Resolution(); }
    void SetFont(std::u16string_view name, double points, bool bold, bool italic) override {
        pdf_.SetFont(name, points, bold, italic);
    }
    void SetFontSize(double points) override { pdf_.SetFontSize(points); }
    void TextOut(int x, int y, std::u16string_view text) override {
        pdf_.TextOut(x, y, text);
        lines.push_back({ToQ(text), QRect(x, y, pdf_.TextWidth(text), pdf_.TextHeight(text))});
    }
    int TextWidth(std::u16string_view text) const override { return pdf_.TextWidth(text); }
    int TextHeight(std::u16string_view text) const override { return pdf_.TextHeight(text); }
    void Line(int x1, int y1, int x2, int y2) override { pdf_.Line(x1, y1, x2, y2); }

    std::vector<DrawnText> lines;

private:
    PdfCanvas& pdf_;
};

// The program's application object and services as its start sets them up:
// the questions are answered from a script, and every dialog shown modally is
// cancelled at once (nothing may wait for a hand).
struct ProgramRun {
    ProgramRun() {
        InstallLanguages();
        InstallPlanningServices();
        Form::SetModalRunner([](Form& form) { form.SetModalResult(mrCancel); });
    }
    int argc = 1;
    char name[9] = "PCPallix";
    char* argv[2] = {name, nullptr};
    Application application{argc, argv};
    ScriptedModal modal;
};

class PCPallixLayout : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ResetMainWindowSettingsForTesting();
        ReleaseCurrentLang();
        SetClock(&clock_);
        root_ = fs::path(::testing::TempDir()) / ("pallix-layout-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "POSInterface");
        fs::create_directories(root_ / "Windows");
        fs::create_directories(root_ / "out");
        fs::create_directories(root_ / "YRQ Pallix");
        ::setenv("PALLIX_DRIVES", ("C=" + root_.string()).c_str(), 1);
        ::setenv("PALLIX_WINDIR", (root_ / "Windows").string().c_str(), 1);
        ::setenv("PALLIX_PRINT_DIR", (root_ / "Printouts").string().c_str(), 1);
        ::setenv("PALLIX_FLASH_TOOL", (root_ / "no-flash-tool").string().c_str(), 1);
        OverrideProgramPathForTesting(root_ / "POSInterface" / "PCPallix");
        WriteInstallation();
        Timer::SetDrivenByHand(true);
        if (const char* pictures = std::getenv("PALLIX_LAYOUT_PICTURES")) pictures_ = pictures;
    }
    void TearDown() override {
        SetDesktopSizeForTests(0, 0);
        Form::SetModalRunner(nullptr);
        Timer::SetDrivenByHand(false);
        OverrideProgramPathForTesting({});
        for (const char* name : {"PALLIX_DRIVES", "PALLIX_WINDIR", "PALLIX_PRINT_DIR", "PALLIX_FLASH_TOOL"}) ::unsetenv(name);
        ReleaseCurrentLang();
        ResetMainWindowSettingsForTesting();
        SetClock(nullptr);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void WriteInstallation() {
        const int language = GetParam();
        std::ofstream(root_ / "POSInterface" / "PCPallix.ini")
            << "[Language]\r\nSetting=" << language << "\r\n[Communication Port]\r\nPort=1\r\n";
        std::ofstream(root_ / "YRQ Pallix" / "YRQ.ini") << "[Settings]\r\nXWNum=R0004217\r\n";
        std::ofstream(root_ / "POSInterface" / "LaborCfg.txt")
            << "[Manager Names]\r\nName1=Maria Lopez\r\nName2=James Carter\r\n"
            << "[2016.03.16]\r\nCount=2\r\nForecast=NONE\r\n1a=Maria Lopez\r\n1b=Open, 4:00pm\r\n1c=-1, 960\r\n"
            << "2a=James Carter\r\n2b=4:00pm, Close\r\n2c=960, -1\r\n";
    }

    // A day's plan as a restaurant has it: named products in both lists,
    // every warmer type, pans in the PHUs and a busy day's sales.
    static void FillForecast() {
        ForecastModel& model = Forecast();
        static const char16_t* const kBreakfast[] = {
            u"Sausage Biscuit", u"Bacon Egg Cheese Biscuit", u"Egg Muffin", u"Sausage Egg Muffin", u"Hotcakes",
            u"Hash Browns", u"Big Breakfast", u"Sausage Burrito", u"Chicken Biscuit"};
        static const char16_t* const kRegular[] = {
            u"Quarter Pounder Cheese", u"Double Quarter Pounder", u"Big Burger", u"Cheeseburger", u"Hamburger",
            u"Crispy Chicken Sandwich", u"Chicken Nuggets 10pc", u"Spicy Chicken Sandwich", u"Fish Sandwich",
            u"McChicken", u"French Fries Large", u"Apple Pie"};
        static const char16_t* const kTypes[] = {u"Duke/PC PHU", u"Duke IRHS", u"Merco", u"PC Dual Temp"};
        for (int dp = 0; dp < 2; ++dp) {
            const auto& names = dp == 0 ? std::vector<const char16_t*>(std::begin(kBreakfast), std::end(kBreakfast))
                                        : std::vector<const char16_t*>(std::begin(kRegular), std::end(kRegular));
            for (std::size_t i = 0; i < names.size(); ++i) {
                ProductSlot p;
                p.PosName = names[i];
                p.PallixName = std::u16string(names[i]).substr(0, 6);
                p.TotalPatties = static_cast<int16_t>(850 + 37 * i);
                p.MinPerPan = 4;
                p.MaxPerPan = 12;
                p.HoldTime = static_cast<int16_t>(15 + 5 * i);
                p.CookTime = static_cast<int16_t>(3 + i);
                p.Temperature = 175;
                p.LowerTemperature = 160;
                p.WarmerType = kTypes[i % 4];
                p.CrossOver = i == 2 ? u"X" : u"";
                p.KestrinDisplay = i == 1 ? u"B" : u"";
                if (dp == 0)
                    model.SetProductDayPart1(static_cast<int16_t>(i), p);
                else
                    model.SetProductDayPart2(static_cast<int16_t>(i), p);
            }
        }
        for (int dp = 0; dp < 3; ++dp)
            for (int16_t s = 0; s < ForecastModel::kPhuSlots; ++s) model.SetPhu(dp, s, s % 9);
        for (int16_t s = 0; s < 48; ++s) model.SetHalfHourSales(s, static_cast<int16_t>(s < 38 ? 180 + 13 * s : 25));
    }

    void Picture(QWidget& window, const std::string& name) {
        if (pictures_.empty()) return;
        fs::create_directories(pictures_);
        window.grab().save(QString::fromStdString(
            (fs::path(pictures_) / (std::string(kLanguageNames[GetParam()]) + "-" + name + ".png")).string()));
    }

    // The English texts that the current catalogue words otherwise, as a
    // control would show them (no shortcut mark, no closing colon).
    void LearnCatalogue() {
        english_.clear();
        std::set<QString> own;  // a text this catalogue has under some number
        for (uint16_t m = 0; m < 416; ++m) own.insert(Plain(ToQ(CurrentLang().Message(m))));
        const EnglishTrans english;
        for (uint16_t m = 0; m < 416; ++m) {
            const QString text = Plain(ToQ(english.Message(m)));
            if (text.size() > 1 && own.count(text) == 0) english_.emplace(text, m);
        }
    }
    static QString Plain(QString text) {
        text.remove(u'&');
        text = text.trimmed();
        if (text.endsWith(u':')) text.chop(1);
        return text;
    }
    // Where the catalogue has a row for a text, the text shown is the
    // catalogue's: a text of the window that is an English row the
    // language words otherwise.
    std::vector<std::string> EnglishLeftovers(const QWidget& window) const {
        std::vector<std::string> found;
        const auto check = [&](const QString& shown) {
            const auto row = english_.find(Plain(shown));
            if (row != english_.end())
                found.push_back("\"" + shown.toStdString() + "\" is English row " + std::to_string(row->second));
        };
        check(window.windowTitle());
        for (const QWidget* c : window.findChildren<QWidget*>()) {
            if (!c->isVisibleTo(&window)) continue;
            if (auto* l = qobject_cast<const QLabel*>(c)) check(l->text());
            if (auto* b = qobject_cast<const QAbstractButton*>(c)) check(b->text());
            if (auto* g = qobject_cast<const QGroupBox*>(c)) check(g->title());
            if (auto* t = qobject_cast<const QTableWidget*>(c))
                for (int r = 0; r < t->rowCount(); ++r)
                    for (int k = 0; k < t->columnCount(); ++k)
                        if (t->item(r, k) != nullptr) check(t->item(r, k)->text());
        }
        const std::function<void(const QMenu&)> menu = [&](const QMenu& m) {
            for (const QAction* a : m.actions()) {
                if (a->text() != QStringLiteral("English")) check(a->text());  // the language's own name
                if (a->menu() != nullptr) menu(*a->menu());
            }
        };
        for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
            for (const QAction* a : bar->actions()) {
                check(a->text());
                if (a->menu() != nullptr) menu(*a->menu());
            }
        return found;
    }

    // A page lays itself out on every paint: what it changes there must not
    // ask for the next paint, or the page paints for ever while it is shown
    // and keeps a core busy. Counted in rounds of the event loop.
    static void ExpectSettled(std::initializer_list<Form*> forms, const std::string& view) {
        std::vector<int> paints(forms.size());
        std::vector<NotifyEvent> handlers;
        for (Form* form : forms) handlers.push_back(form->OnPaint);
        std::size_t i = 0;
        for (Form* form : forms) {
            form->OnPaint = [&paints, i, paint = handlers[i]] {
                ++paints[i];
                if (paint) paint();
            };
            ++i;
        }
        const auto rounds = [] {
            for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
        };
        rounds();  // what the page shown asks for settles
        std::fill(paints.begin(), paints.end(), 0);
        rounds();
        i = 0;
        for (Form* form : forms) {
            if (paints[i] != 0)
                ADD_FAILURE() << view << ": " << form->Window()->windowTitle().toStdString() << " painted " << paints[i]
                              << " times more by itself";
            form->OnPaint = handlers[i++];
        }
    }

    // The main window shown with a busy day's plan, the catalogue's rows
    // learnt for the check of English leftovers.
    void ShowBusyDay(TForm1& main) {
        main.Show();
        main.Paint();
        Settle();
        FillForecast();
        DayPartSales().CalcDayPartSales();
        LearnCatalogue();
        main.CopySchedule1Click();  // the submenus of days take their captions on opening
        main.GotoDate1Click();
    }

    // Checks one window as it stands; `view` names it in the failure.
    void Check(QWidget& window, const std::string& view, const LayoutCheckOptions& options = {}) {
        Settle();
        Picture(window, view);
        const std::vector<LayoutFault> faults = CheckLayout(window, options);
        if (!faults.empty()) ADD_FAILURE() << view << ":\n" << Describe(faults);
        for (const std::string& english : EnglishLeftovers(window)) ADD_FAILURE() << view << ": " << english;
    }
    void Check(const Form& form, const std::string& view, const LayoutCheckOptions& options = {}) {
        Check(*form.Window(), view, options);
    }
    // The check confirmed by the pixels painted: every caption of the
    // window shows as far as the check measures it.
    static void CheckPainted(QWidget& window, const std::string& view, const LayoutCheckOptions& options = {}) {
        Settle();
        const std::vector<LayoutFault> faults = CheckPaintedCaptions(window, options);
        if (!faults.empty()) ADD_FAILURE() << view << " (painted):\n" << Describe(faults);
    }

    FixedClock clock_{FromLocal(2016, 3, 16, 12, 0)};  // a Wednesday
    fs::path root_;
    std::string pictures_;
    std::map<QString, int> english_;
};

TEST_P(PCPallixLayout, EveryWindowReadsWhole) {
    const int language = GetParam();
    ProgramRun run;
    Application& application = run.application;
    ScriptedModal& modal = run.modal;

    PCPallixForms forms(application);
    TForm1& main = *forms.form1;
    ASSERT_EQ(MainWindowSettings().GetLanguageIndex(), language);
    ShowBusyDay(main);

    // The six pages, each day part of those that have them.
    const char* const tabs[] = {"schedule", "names", "halfhour", "products", "phu", "transfer"};
    for (int tab : {1, 2, 3, 4, 5, 0}) {
        main.TabControl1.SelectTab(tab);
        main.Paint();
        Settle();
        if (tab == 1 || tab == 3 || tab == 4) {
            for (int dp = 0; dp < 3; ++dp) {
                const std::string shown = std::string(tabs[tab]) + "-dp" + std::to_string(dp + 1);
                Check(main, shown);
                ExpectSettled({&main, &main.Page(tab)->PageForm()}, shown);
                if (tab == 1) forms.newMixSales->NextDayPart();
                if (tab == 3) forms.productMix->NextDayPart();
                if (tab == 4) forms.form5->DayPartBtn.Click();
                Settle();
            }
        } else {
            Check(main, tabs[tab]);
            ExpectSettled({&main, &main.Page(tab)->PageForm()}, tabs[tab]);
        }
        if (tab == 0) CheckPainted(*main.Window(), tabs[tab]);
        // The tabs stand in the usual type (German's smaller); the strip
        // itself takes a smaller one only where their captions need it.
        EXPECT_EQ(main.TabControl1.ChosenFont().pointSizeF(), language == 2 ? 8.0 : 10.0) << tabs[tab];
        if (tab == 5) {
            // The help button in the corner shows its caption in its own type.
            const Button& help = forms.dataTransfer->HelpNow;
            EXPECT_EQ(QFontInfo(help.Widget()->font()).pixelSize(), QFontInfo(help.ChosenFont()).pixelSize())
                << tabs[tab] << ": \"" << WideToUtf8(help.Caption()) << "\" in a smaller type";
        }
        if (tab == 5) {
            // The controller's name stands clear of the window's edge.
            const Label& name = forms.dataTransfer->KPLabel;
            EXPECT_LE(name.Left() + name.Width(), forms.dataTransfer->ClientWidth() - 12)
                << "transfer: \"" << WideToUtf8(name.Caption()) << "\" at the window's edge";
        }
    }
    // "Open" and "Close" of the store hours stand one under the other, in one type.
    const TMgrSchedule& schedule = *forms.mgrSchedule;
    EXPECT_EQ(schedule.Label8.Left(), schedule.Label9.Left()) << "schedule: Open and Close not aligned";
    EXPECT_EQ(schedule.Label8.Widget()->font(), schedule.Label9.Widget()->font()) << "schedule: Open and Close in two types";
    EXPECT_LE(schedule.Label10.Left() + schedule.Label10.Width(), schedule.ClientWidth() - 8)
        << "schedule: \"" << WideToUtf8(schedule.Label10.Caption()) << "\" at the window's edge";
    // The menus and tabs speak the catalogue of the language shown.
    EXPECT_EQ(main.File1.Caption(), Msg(107));
    EXPECT_EQ(main.TabControl1.Tabs(), CatalogueTabTexts());

    // The boxes over the pages: they drop down over the tab strip and the
    // page on purpose.
    LayoutCheckOptions boxes;
    boxes.floating = [&main](const QWidget& w) {
        for (const GroupBox* box : {&main.ForecastSelectBox, &main.DeleteForecastBox, &main.SaveAsBox, &main.LP2GroupBox})
            if (box->Widget() == &w) return true;
        return false;
    };
    main.ForecastRecallClick();
    Check(main, "recall", boxes);
    main.ForecastCancelClk();
    main.ForecastDeleteClick();
    Check(main, "remove", boxes);
    main.DeleteForecastCancelClk();
    main.ForecastSaveAsClick();
    Check(main, "saveas", boxes);
    main.SaveAsCancelClk();

    // The label printer's box, behind the installation password.
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", root_ / "POSInterface" / "PCPallixDefaults.ini"));
    modal.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    main.LabelPallixSetupClick();
    Check(main, "labelprinter", boxes);
    main.LP2CancelClick();

    // The Names and Mix page's boxes: a product waiting to be resolved, the
    // ignore list editor, the full product list.
    main.TabControl1.SelectTab(1);
    TNewMixSales& mix = *forms.newMixSales;
    mix.Label3.SetCaption(u"Bacon Egg Cheese Biscuit");
    mix.MixUpdateGroupBox.Show();
    mix.SetResolutionButtons(1, 1, 1);
    Check(main, "names-resolve");
    mix.MixUpdateGroupBox.Hide();
    mix.Label3.SetCaption(u"");
    mix.OpenIgnoreEditor();
    Check(main, "names-ignore");
    CheckPainted(*main.Window(), "names-ignore");
    mix.IgnEditDoneOnClick();
    mix.MaxProductsBox.Show();
    LayoutCheckOptions notice;
    notice.floating = [&mix](const QWidget& w) { return &w == mix.MaxProductsBox.Widget(); };
    Check(main, "names-maxproducts", notice);
    mix.MaxProductsBox.Hide();

    // The Data Transfer page with the workbook's buttons.
    main.TabControl1.SelectTab(5);
    MainWindowSettings().SetGVTSFlag(true);
    MainWindowSettings().SetLP2Enabled(true);
    forms.dataTransfer->Paint();
    Check(main, "transfer-gvts");
    main.TabControl1.SelectTab(0);

    // The dialogs (the forecast naming dialog and the label printer's
    // address box, which no command shows, aside).
    forms.edOpenCloseTimes->Show();
    Check(*forms.edOpenCloseTimes, "storehours");
    {
        // The column headings stand in their own type, apart, and clear of
        // the dialog's edge.
        const TEdOpenCloseTimes& hours = *forms.edOpenCloseTimes;
        const Label* row[3] = {&hours.Label1, &hours.Label19, &hours.Label11};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string name = "storehours: \"" + WideToUtf8(row[i]->Caption()) + "\"";
            EXPECT_EQ(row[i]->Widget()->font().pixelSize(), 19) << name << " in a smaller type";
            if (i + 1 < 3) {
                EXPECT_GE(row[i + 1]->Left() - (row[i]->Left() + row[i]->Width()), 8) << name << " touches the next heading";
            }
            EXPECT_GE(row[i]->Left(), 8) << name << " at the dialog's edge";
        }
        EXPECT_LE(hours.Label11.Left() + hours.Label11.Width(), hours.ClientWidth() - 8)
            << "storehours: \"" << WideToUtf8(hours.Label11.Caption()) << "\" at the dialog's edge";
        // The days stand in one type.
        for (const Label* day : {&hours.Label4, &hours.Label5, &hours.Label6, &hours.Label7, &hours.Label8, &hours.Label9})
            EXPECT_EQ(day->Widget()->font(), hours.Label10.Widget()->font())
                << "storehours: \"" << WideToUtf8(day->Caption()) << "\" in another type than the other days";
    }
    forms.edOpenCloseTimes->Hide();
    forms.form11->Show();
    Check(*forms.form11, "managernames");
    forms.form11->Hide();
    forms.passwordDlg->Show();
    Check(*forms.passwordDlg, "password");
    forms.passwordDlg->Hide();
    forms.form9->Show();
    Check(*forms.form9, "posfolder");
    forms.form9->Hide();
    main.CommunicationTest();  // unlocked above
    Check(*forms.commDiagnostics, "diagnostics");
    forms.commDiagnostics->Hide();
    forms.yrqStatusDlg->ListBox1.Clear();
    for (uint16_t m = 233; m <= 259; ++m) forms.yrqStatusDlg->ListBox1.AddItem(Msg(m));
    forms.yrqStatusDlg->Show();
    Check(*forms.yrqStatusDlg, "yrqstatus");
    forms.yrqStatusDlg->Hide();

    // The warmer profile dialog, for each warmer type.
    THotAirWarmerForm& warmer = *forms.hotAirWarmerForm;
    warmer.SetProductPage(forms.productMix.get());
    warmer.SetGridCell(1, 1);
    for (int type = 0; type < 4; ++type) {
        if (!warmer.HasType(type)) continue;
        warmer.Show();
        warmer.SelectType(type);
        Check(warmer, "warmer" + std::to_string(type));
    }
    warmer.Hide();

    // The device update wizard: its introduction, no firmware file, a port
    // that does not open, and the instructions of each device.
    TKPUpdate& update = *forms.kpUpdate;
    int master = -1;
    int slave = -1;
    char terminal[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, terminal, nullptr, nullptr), 0);
    for (int device = 0; device < 6; ++device) {
        ::setenv("PALLIX_COM1", "/nonexistent/com1", 1);
        fs::remove_all(root_ / "Upgrades");
        MainWindowSettings().SetUpgradeMenuName("KPUpgradeA");
        update.SetDeviceIndex(device);
        update.Show();
        Check(update, "update" + std::to_string(device) + "-intro");
        update.PgmButton.Click();
        Check(update, "update" + std::to_string(device) + "-nofile");
        update.CancelBtn.Click();
        fs::create_directories(root_ / "Upgrades");
        for (const char* hex : {"527344_A_V0110_B.hex", "527846_A_V0512_B.hex", "527431_A_V0200_B.hex",
                                "527439_A_V0300_B.hex", "527435_A_V0400_B.hex"})
            std::ofstream(root_ / "Upgrades" / hex) << ":00000001FF\r\n";
        update.Show();
        update.PgmButton.Click();
        Check(update, "update" + std::to_string(device) + "-noport");
        update.PgmButton.Click();
        ::setenv("PALLIX_COM1", terminal, 1);
        update.Show();
        update.PgmButton.Click();
        Check(update, "update" + std::to_string(device) + "-ready");
        update.PgmButton.Click();  // Reprogram: no flash tool here
        for (int tick = 0; tick < 4; ++tick) update.OnFMTimer();
        Check(update, "update" + std::to_string(device) + "-notool");
        update.CancelBtn.Click();
    }
    ::close(master);
    ::close(slave);
    ::unsetenv("PALLIX_COM1");

    // The help box with each page's steps.
    using Page = std::u16string (LangTrans::*)(uint16_t) const;
    const Page pages[] = {&LangTrans::HelpSchedule,       &LangTrans::HelpSelectForecast, &LangTrans::HelpReviewSales,
                          &LangTrans::HelpProductSettings, &LangTrans::HelpProgramPHU,     &LangTrans::HelpUpdateKP};
    for (int p = 0; p < 6; ++p) {
        forms.helpGroupBox->ShowHelpPage([&](uint16_t line) { return (CurrentLang().*pages[p])(line); });
        Check(*forms.helpGroupBox, "help" + std::to_string(p + 1));
        CheckPainted(*forms.helpGroupBox->Window(), "help" + std::to_string(p + 1));
    }
    forms.helpGroupBox->Hide();

    // The message box with every message, as an information box and as a question.
    TForm7& box = *forms.form7;
    for (uint16_t m = 0; m < 416; ++m) {
        const std::u16string text = Msg(m);
        if (text.empty()) continue;
        for (AppButtons buttons : {AppButtons::Ok, AppButtons::YesNo, AppButtons::OkCancel, AppButtons::YesNoCancel}) {
            box.Prepare(buttons, text, Msg(27), main.Width(), main.Left());
            box.Show();
            const std::vector<LayoutFault> faults = CheckLayout(*box.Window());
            if (!faults.empty()) ADD_FAILURE() << "message " << m << ":\n" << Describe(faults);
            if (m == 65) {  // the close question
                const std::string view = "message65-" + std::to_string(static_cast<int>(buttons));
                Picture(*box.Window(), view);
                CheckPainted(*box.Window(), view);
            }
            box.Hide();
        }
    }

    // A change of language from the menu (unlocked above): the pages fit
    // the new language's texts, not the ones they were laid out for.
    const int16_t other = language == 18 ? 8 : 18;  // to Thai; from Thai to Russian
    main.TabControl1.SelectTab(0);
    main.SelectLanguage(other);
    ASSERT_EQ(MainWindowSettings().GetLanguageIndex(), other);
    LearnCatalogue();
    main.CopySchedule1Click();
    main.GotoDate1Click();
    for (int tab : {0, 2, 3, 5}) {
        main.TabControl1.SelectTab(tab);
        main.Paint();
        Check(main, std::string("switched-") + tabs[tab]);
    }
    main.TabControl1.SelectTab(0);
    main.SelectLanguage(language);
    LearnCatalogue();
    main.CopySchedule1Click();
    main.GotoDate1Click();

    // Pallix Mode (read at start; the page then names its one button otherwise).
    main.TabControl1.SelectTab(5);
    MainWindowSettings().SetPallixModeFlag(true);
    forms.dataTransfer->Paint();
    Check(main, "transfer-pallixmode");
    MainWindowSettings().SetPallixModeFlag(false);

    // The printed Half Hour Sales report, on the printer's canvas.
    const fs::path pdf = root_ / "report.pdf";
    PdfCanvas canvas(pdf, kHalfHourReportDpi);
    ASSERT_TRUE(canvas.BeginDoc(Msg(186)));
    RecordingCanvas recording(canvas);
    DrawHalfHourReport(recording);
    const int margin = kHalfHourReportDpi / 4;  // what a printer leaves blank
    const QRect printable(margin, margin, canvas.PageWidth() - 2 * margin, canvas.PageHeight() - 2 * margin);
    canvas.EndDoc();
    const std::vector<LayoutFault> faults = CheckPage("Half Hour Sales report", printable, recording.lines);
    EXPECT_TRUE(faults.empty()) << Describe(faults);
    for (const DrawnText& line : recording.lines) {
        const QString missing = MissingGlyphs(line.text, QFont(QStringLiteral("DejaVu Sans")));
        EXPECT_TRUE(missing.isEmpty()) << "report line without glyphs: " << WideToUtf8(FromQ(missing));
    }
    if (!pictures_.empty()) fs::copy_file(pdf, fs::path(pictures_) / (std::string(kLanguageNames[language]) + "-report.pdf"),
                                          fs::copy_options::overwrite_existing);
}

// On a desktop lower than 600 pixels the main window is 640 x 450 and
// scrolls, and each page takes its small layout: every page (each day part
// of those that have them) reads whole at the size it takes there, and the
// main window's own controls read whole in the part of it that shows.
TEST_P(PCPallixLayout, EveryPageReadsWholeOnASmallDesktop) {
    SetDesktopSizeForTests(800, 480);
    ProgramRun run;
    Application& application = run.application;

    PCPallixForms forms(application);
    TForm1& main = *forms.form1;
    ShowBusyDay(main);
    ASSERT_EQ(main.Width(), 640);

    const char* const tabs[] = {"schedule", "names", "halfhour", "products", "phu", "transfer"};
    for (int tab : {1, 2, 3, 4, 5, 0}) {
        main.TabControl1.SelectTab(tab);
        Form& page = main.Page(tab)->PageForm();
        page.Paint();
        main.Paint();
        Settle();
        const std::string view = std::string("small-") + tabs[tab];
        const bool dayParts = tab == 1 || tab == 3 || tab == 4;
        for (int dp = 0; dp < (dayParts ? 3 : 1); ++dp) {
            const std::string shown = view + (dayParts ? "-dp" + std::to_string(dp + 1) : "");
            Check(*page.Window(), shown);
            ExpectSettled({&main, &page}, shown);
            if (tab == 1) forms.newMixSales->NextDayPart();
            if (tab == 3) forms.productMix->NextDayPart();
            if (tab == 4) forms.form5->DayPartBtn.Click();
            page.Paint();
            Settle();
        }
        // The main window around the page: what scrolls (the tab strip),
        // as far as the scroll ranges reach, and what stays (the menu bar).
        LayoutCheckOptions around;
        around.skip = [&page](const QWidget& w) { return &w == page.Window(); };
        Check(*main.Client(), view + "-main", around);
        LayoutCheckOptions frame;
        frame.skip = [&main](const QWidget& w) { return w.isAncestorOf(main.Client()) || &w == main.Client(); };
        Check(main, view + "-frame", frame);
        // What shows of the page at first, beside the scroll bars, holds its captions whole.
        if (tab == 0) {
            Picture(*main.Window(), view + "-shown");
            CheckPainted(*main.Window(), view + "-shown");
            // The store hours and the help button show at once, left of the scroll bar.
            const TMgrSchedule& schedule = *forms.mgrSchedule;
            const std::pair<const char*, const Control*> corner[] = {
                {"Label10", &schedule.Label10}, {"Label8", &schedule.Label8}, {"Label9", &schedule.Label9},
                {"OpenTimeEdit", &schedule.OpenTimeEdit}, {"CloseTimeEdit", &schedule.CloseTimeEdit},
                {"HelpNow", &schedule.HelpNow}};
            for (const auto& [control, c] : corner) {
                const QPoint right = c->Widget()->mapTo(main.Client(), QPoint(c->Width(), 0));
                EXPECT_LE(right.x(), main.ClientWidth()) << view << ": " << control << " reaches under the scroll bar";
            }
        }
    }
}

// The Data Transfer page of an installation with two or three controllers
// (read at start), with the workbook's buttons.
TEST_P(PCPallixLayout, TheTransferPageReadsWholeWithMoreControllers) {
    ProgramRun run;
    Application& application = run.application;
    for (int controllers : {2, 3}) {
        ResetMainWindowSettingsForTesting();
        std::ofstream(root_ / "POSInterface" / "PCPallix.ini")
            << "[Language]\r\nSetting=" << GetParam() << "\r\n[Communication Port]\r\nPort=1\r\n"
            << "[Multi Serial Ports]\r\nSetting=" << controllers << "\r\n";
        PCPallixForms forms(application);
        TForm1& main = *forms.form1;
        ShowBusyDay(main);
        main.TabControl1.SelectTab(5);
        MainWindowSettings().SetGVTSFlag(true);
        MainWindowSettings().SetLP2Enabled(true);
        forms.dataTransfer->Paint();
        Check(main, "transfer-" + std::to_string(controllers));
        main.Hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PCPallixLayout, ::testing::Range(0, 30),
                         [](const ::testing::TestParamInfo<int>& param) { return kLanguageNames[param.param]; });

}  // namespace
}  // namespace pallix::test
