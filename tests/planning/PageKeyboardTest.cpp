// The planning pages inside the real main window, worked with the keyboard
// only: every key is a real key event sent where the keyboard is, as the
// manager's keys are, never a call of a page's handler.

#include "PlanningTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "forecast/ForecastModel.h"
#include "forecast/forms/TNewMixSales.h"
#include "core/LangTrans.h"
#include "core/Settings.h"
#include "planning/forms/HotAirWarmer.h"
#include "planning/forms/TForm5.h"
#include "planning/forms/THalfHourSales.h"
#include "planning/forms/TMgrSchedule.h"
#include "planning/forms/TProductMix.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "tests/pcpallix/MainWindowTestSupport.h"
#include "ui/QtText.h"

namespace pallix::test {
namespace {

using testing_support::EmptyAllPhuSlots;
using testing_support::LocalAt;
using testing_support::StoreProduct;
using testing_support::WarmerProduct;

enum : int { kSchedule = 0, kNames = 1, kHalfHour = 2, kProductMix = 3, kWarmer = 4, kTransfer = 5 };
enum : int { kMax = 3, kMin = 4, kHold = 5 };

// What the Names and Mix page asks of the main window, as the program wires
// it: a message box hands the keyboard back to the main window.
struct MixHost : MixPageHost {
    TForm1* main = nullptr;
    void FocusMainWindow() override { main->SetFocus(); }
    void SelectTabByKey(std::uint16_t key) override { main->SelectTabByKey(key); }
};

// The Names and Mix page as the main window sees it.
class NamesAndMixPage : public MainPage {
public:
    explicit NamesAndMixPage(TNewMixSales& page) : page_(page) {}
    Form& PageForm() override { return page_; }
    void FormShow() override { page_.FormShow(); }
    void StoreGridEdits() override { page_.StoreGridEdits(); }
    std::u16string DayPartCaption() const override { return page_.DayPartBtn.Caption(); }
    bool DayPartEnabled() const override { return page_.DayPartBtn.Enabled(); }

private:
    TNewMixSales& page_;
};

class PageKeyboardTest : public PCPallixTreeTest {
protected:
    void SetUp() override {
        PCPallixTreeTest::SetUp();
        SetClock(&clock_);
        Timer::SetDrivenByHand(true);
        ResetForecast();
        ResetSchedule();
        ResetDayPartSales();
        ResetProductMixCalcs();
        SetPlanningServices(nullptr);
        ApplyCurrency(0);
        MainWindowSettings().SetTimeFormat(true);
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.caption) << " / " << WideToUtf8(r.text);
        };
        std::filesystem::create_directories(root_ / "out");

        // Today's schedule names two managers of the list: it may be left.
        Schedule().SetLaborCfgPath(Folder() / "LaborCfg.txt");
        std::ofstream(Folder() / "LaborCfg.txt", std::ios::binary)
            << "[Manager Names]\r\nName1=Ann Lee\r\nName2=Bob Stone\r\n"
               "[2016.03.15]\r\nCount=2\r\nForecast=NONE\r\n1a=Ann Lee\r\n1b=Open, 4:00pm\r\n1c=-1, 960\r\n"
               "2a=Bob Stone\r\n2b=4:00pm, Close\r\n2c=960, -1\r\n";

        ForecastModel& f = Forecast();
        f.SetHalfHourCount(48);
        f.FillHalfHourLabels(true);
        f.SetChangeOverTime(u"10:30 AM");
        for (int16_t i = 0; i < 48; ++i) f.SetHalfHourSales(i, static_cast<int16_t>(i < 19 ? 10 * (i + 1) : 0));
        EmptyAllPhuSlots();
        for (int16_t i = 0; i < 3; ++i) {
            ProductSlot p = WarmerProduct(u"EGG" + std::u16string(1, u'1' + i), u"Duke IRHS", 160, 0, 20, 4);
            p.MaxPerPan = 7;
            p.MinPerPan = 2;
            StoreProduct(0, i, p);
            StoreProduct(1, i, p);
        }

        mix_ = std::make_unique<TNewMixSales>(&mixHost_);  // the forecast's view
        names_ = std::make_unique<NamesAndMixPage>(*mix_);
        schedule_ = std::make_unique<TMgrSchedule>();
        halfHour_ = std::make_unique<THalfHourSales>();
        productMix_ = std::make_unique<TProductMix>();
        warmer_ = std::make_unique<TForm5>();
        warmerDialog_ = std::make_unique<THotAirWarmerForm>();
        productMix_->SetWarmerDialog(warmerDialog_.get());
        main_ = std::make_unique<TForm1>();
        mixHost_.main = main_.get();
        main_->hooks.terminate = [](int) {};
        main_->SetPages(*schedule_, *names_, *halfHour_, *productMix_, *warmer_, transfer_);
        main_->SetDialogs(help_, password_, folder_);
        for (int tab = 0; tab < 6; ++tab)
            main_->Page(tab)->selectTabByKey = [this](uint16_t key) { main_->SelectTabByKey(key); };
        main_->FormCreate();
        main_->Show();
        QApplication::setActiveWindow(main_->Window());
        main_->Paint();
        QApplication::processEvents();
        ASSERT_EQ(main_->TabControl1.TabIndex(), kSchedule);
    }
    void TearDown() override {
        main_.reset();
        warmerDialog_.reset();
        warmer_.reset();
        productMix_.reset();
        halfHour_.reset();
        schedule_.reset();
        names_.reset();
        mix_.reset();
        Timer::SetDrivenByHand(false);
        ResetForecast();
        SetClock(nullptr);
        PCPallixTreeTest::TearDown();
    }

    // A key pressed and let go where the keyboard is. The window system
    // hands every key over in an event at one address, stamped with its time.
    static void Press(Qt::Key key, const QString& text = {}) {
        static quint64 time = 0;
        alignas(QKeyEvent) static unsigned char storage[sizeof(QKeyEvent)];
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "the keyboard is nowhere";
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            auto* event = new (storage) QKeyEvent(type, key, Qt::NoModifier, text);
            event->setTimestamp(++time);
            QWidget* now = QApplication::focusWidget();
            QApplication::sendEvent(now != nullptr ? now : target, event);
            event->~QKeyEvent();
        }
        QApplication::processEvents();
    }
    static void Type(const std::string& digits) {
        for (const char c : digits) Press(static_cast<Qt::Key>(c), QString(QChar(c)));
    }
    static Qt::Key PageKey(int tab) { return static_cast<Qt::Key>(Qt::Key_F2 + tab); }
    void ClickTab(int tab) {
        ASSERT_TRUE(main_->TabControl1.SelectTab(tab)) << "tab " << tab;
        Painted();
    }
    // The page shown is painted, as the display paints it before the next
    // key (the first paint of some pages selects their first cell).
    void Painted() {
        QApplication::processEvents();
        main_->Page(Tab())->PageForm().Paint();
    }
    int Tab() const { return main_->TabControl1.TabIndex(); }
    static std::string ReadText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The control of the page shown that should hold the keyboard.
    QWidget* PagesKeyboard() {
        switch (Tab()) {
        case kSchedule: return schedule_->Cells.at(static_cast<std::size_t>(schedule_->CurrentCell()))->Widget();
        case kNames: return mix_->StringGrid1.Widget();  // day part 1
        case kHalfHour: return halfHour_->StringGrid1.Widget();
        case kProductMix: return productMix_->ShownGrid().Widget();
        case kWarmer: return warmer_->PanCells.at(warmer_->CurrentCell)->Widget();
        default: return nullptr;
        }
    }
    static bool HasKeyboard(const QWidget* control) {
        const QWidget* focus = QApplication::focusWidget();
        return control != nullptr && focus != nullptr && (focus == control || control->isAncestorOf(focus));
    }
    void ExpectMessage(int number) {
        modal_.Expect(ModalKind::AppMessageBox, Msg(static_cast<uint16_t>(number)), AppOk);
    }

    FixedClock clock_{LocalAt(2016, 3, 15, 12, 0)};  // a Tuesday
    ScriptedModal modal_;
    MixHost mixHost_;
    TestPage transfer_{u"Data Transfer"};
    THelpGroupBox help_;
    TPasswordDlg password_;
    TForm9 folder_;
    std::unique_ptr<TNewMixSales> mix_;
    std::unique_ptr<NamesAndMixPage> names_;
    std::unique_ptr<TMgrSchedule> schedule_;
    std::unique_ptr<THalfHourSales> halfHour_;
    std::unique_ptr<TProductMix> productMix_;
    std::unique_ptr<TForm5> warmer_;
    std::unique_ptr<THotAirWarmerForm> warmerDialog_;
    std::unique_ptr<TForm1> main_;
};

TEST_F(PageKeyboardTest, EveryWayOntoAPageHandsTheKeyboardToItsGridOrFirstCell) {
    for (const bool byTab : {true, false}) {
        for (const int tab : {kSchedule, kNames, kHalfHour, kProductMix, kWarmer}) {
            ClickTab(kTransfer);
            if (byTab)
                ClickTab(tab);
            else
                Press(PageKey(tab));
            ASSERT_EQ(Tab(), tab) << (byTab ? "tab " : "key ") << tab;
            EXPECT_TRUE(HasKeyboard(PagesKeyboard())) << (byTab ? "tab " : "key ") << tab;
        }
    }

    // On the schedule the cell keys work at once: Right moves to the next cell.
    Press(Qt::Key_F2);
    Press(Qt::Key_Right);
    EXPECT_EQ(schedule_->CurrentCell(), 1);
    EXPECT_TRUE(HasKeyboard(PagesKeyboard()));

    // On Product Settings the grid's keys work at once.
    Press(Qt::Key_F5);
    ASSERT_EQ(productMix_->DayPartBtn.Caption(), Msg(0));
    Press(Qt::Key_Down);
    EXPECT_EQ(productMix_->StringGrid1.Row(), 2);
    Type("8");
    Press(Qt::Key_Return);
    EXPECT_EQ(Forecast().GetMaxPerPanDayPart1(1), 8);
    Press(Qt::Key_F1);
    EXPECT_EQ(productMix_->DayPartBtn.Caption(), Msg(1));
    EXPECT_TRUE(HasKeyboard(productMix_->StringGrid2.Widget()));
}

// F2 to F7 leave each planning page from every control of it that can take
// the keyboard: its grid or cells, its buttons, its boxes.
TEST_F(PageKeyboardTest, PageKeysWorkFromEveryControlOfEveryPage) {
    for (const int tab : {kSchedule, kNames, kHalfHour, kProductMix, kWarmer}) {
        if (Tab() != tab) ClickTab(tab);
        QWidget* page = main_->Page(tab)->PageForm().Window();
        std::vector<QWidget*> controls;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->isVisible() && w->isEnabled() && w->focusProxy() == nullptr)
                controls.push_back(w);
        ASSERT_GE(controls.size(), 2u) << "tab " << tab;
        for (QWidget* control : controls) {
            control->setFocus();
            ASSERT_TRUE(HasKeyboard(control)) << "tab " << tab << " " << control->metaObject()->className();
            const int other = tab == kTransfer - 1 ? kSchedule : tab + 1;
            Press(PageKey(other));
            EXPECT_EQ(Tab(), other) << "tab " << tab << ", from its " << control->metaObject()->className() << " "
                                    << WideToUtf8(FromQ(control->property("text").toString()));
            Press(PageKey(tab));
            ASSERT_EQ(Tab(), tab) << "back from tab " << other << ", the keyboard on "
                                  << (QApplication::focusWidget() != nullptr
                                          ? QApplication::focusWidget()->metaObject()->className()
                                          : "nothing") << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->windowTitle().toStdString() : "")
                                          << " visible " << (QApplication::focusWidget() ? QApplication::focusWidget()->isVisible() : false) << " from " << control->metaObject()->className();
        }
    }
}

// A page form that holds the keyboard itself still takes its page keys
// after a key typed on one of its controls.
TEST_F(PageKeyboardTest, APageKeepsItsKeysAfterAKeyOnItsControl) {
    for (const int tab : {kHalfHour, kProductMix, kWarmer}) {
        ClickTab(tab);
        Press(Qt::Key_Escape);
        main_->Page(tab)->PageForm().Window()->setFocus();
        Press(Qt::Key_F7);
        EXPECT_EQ(Tab(), kTransfer) << "tab " << tab;
    }
}

// A value typed on Product Settings and not committed is kept whichever way
// the page is left, under the commit's rules: an out-of-range one is
// refused with the commit's message.
TEST_F(PageKeyboardTest, LeavingProductSettingsKeepsWhatWasTyped) {
    struct Way {
        const char* name;
        bool byTab;
    };
    for (const Way way : {Way{"page key", false}, Way{"tab click", true}}) {
        ClickTab(kProductMix);
        ASSERT_TRUE(productMix_->StringGrid1.SelectCell(kMax, 1));
        Type("9");
        way.byTab ? ClickTab(kHalfHour) : Press(Qt::Key_F4);
        ASSERT_EQ(Tab(), kHalfHour) << way.name;
        EXPECT_EQ(Forecast().GetMaxPerPanDayPart1(0), 9) << way.name;
        Forecast().SetMaxPerPanDayPart1(0, 7);

        Press(Qt::Key_F5);
        ASSERT_TRUE(productMix_->StringGrid1.SelectCell(kMax, 1));
        Type("150");
        ExpectMessage(51);
        way.byTab ? ClickTab(kWarmer) : Press(Qt::Key_F6);
        EXPECT_EQ(modal_.Pending(), 0u) << way.name;
        EXPECT_EQ(Tab(), kWarmer) << way.name;
        EXPECT_EQ(Forecast().GetMaxPerPanDayPart1(0), 7) << way.name;
    }
    // Day part 2 likewise.
    Press(Qt::Key_F5);
    Press(Qt::Key_F1);
    ASSERT_TRUE(productMix_->StringGrid2.SelectCell(kHold, 2));
    Type("45");
    Press(Qt::Key_F4);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart2(1), 45);
}

// F1 changes the day part and moves no grid's selection.
TEST_F(PageKeyboardTest, F1MovesNoSelection) {
    ClickTab(kProductMix);
    ASSERT_TRUE(productMix_->StringGrid1.SelectCell(kMax, 3));
    ASSERT_TRUE(productMix_->StringGrid2.SelectCell(kMax, 3));
    const int col3 = productMix_->StringGrid3.Col();
    const int row3 = productMix_->StringGrid3.Row();
    for (int press = 1; press <= 6; ++press) {
        Press(Qt::Key_F1);
        EXPECT_EQ(productMix_->DayPartBtn.Caption(), Msg(static_cast<uint16_t>(press % 3)));
        EXPECT_TRUE(HasKeyboard(productMix_->ShownGrid().Widget())) << press;
        for (int dp = 0; dp < 2; ++dp) {
            EXPECT_EQ(productMix_->GridOf(dp).Col(), kMax) << "day part " << dp + 1 << " after F1 " << press;
            EXPECT_EQ(productMix_->GridOf(dp).Row(), 3) << "day part " << dp + 1 << " after F1 " << press;
        }
        EXPECT_EQ(productMix_->StringGrid3.Col(), col3) << press;
        EXPECT_EQ(productMix_->StringGrid3.Row(), row3) << press;
    }
}

// A forecast recalled from the Recall box lands on Names and Mix with the
// keyboard in its grid, not on the box's hidden button.
TEST_F(PageKeyboardTest, AfterARecallTheKeyboardIsInTheNamesGrid) {
    std::string halfHours;
    for (int i = 0; i < 48; ++i) halfHours += "05:00 AM to 05:30 AM,100\r\n";
    std::ofstream(root_ / "out" / "KitchenPallix160315Tue.csv", std::ios::binary)
        << "Report: 1,\r\nProduct Mix,\r\nRest No: 5,\r\nDay Used,\r\nDate: ,\r\nDay Part 1,\r\n"
           "EGG1,40,EGG1,0,0,0,0\r\nDay Part 2,\r\nEGG1,40,EGG1,0,0,0,0\r\nChange Over time,10:30AM\r\n"
        << halfHours;
    Forecast().SetPosFileDirectory("C:\\out");
    Forecast().SetPosNameDayPart1(0, u"EGG1");  // a known product: nothing to resolve
    Forecast().SetPosNameDayPart2(0, u"EGG1");
    main_->ForecastRecallClick();
    ASSERT_TRUE(main_->ForecastSelectBox.Visible());
    const std::vector<std::u16string> items = main_->FileListBox1.Items();
    const auto it = std::find(items.begin(), items.end(), u"KitchenPallix160315Tue.csv");
    ASSERT_NE(it, items.end());
    // The mouse picks the file, then presses Recall: each takes the keyboard.
    main_->FileListBox1.SetFocus();
    main_->FileListBox1.SetItemIndex(static_cast<int>(it - items.begin()));
    main_->ForecastSelect.SetFocus();
    QApplication::processEvents();
    main_->ForecastSelect.Click();
    Painted();
    ASSERT_TRUE(Forecast().IsForecastRecalled());
    ASSERT_EQ(Tab(), kNames);
    EXPECT_TRUE(HasKeyboard(mix_->StringGrid1.Widget()));
    // The first paint of the program run selects the total of row 1 (once
    // per process: an earlier test may have had it).
    ASSERT_TRUE(mix_->StringGrid1.SelectCell(3, 1));
    Press(Qt::Key_Down);
    Type("55");
    Press(Qt::Key_Return);
    EXPECT_EQ(Forecast().GetTotalPattiesDayPart1(1), 55);
}

// What was typed on a page and not yet committed reaches the files by every
// way of saving or ending the program, under the commit's rules: a refused
// value is told with the commit's message and the stored value is saved.
TEST_F(PageKeyboardTest, SavingOrEndingTheProgramKeepsWhatWasTyped) {
    struct Way {
        const char* name;
        bool asks;      // asks whether to save (the schedule's question first when it is shown)
        bool closes;    // the window goes; the next round shows it again
        void (*run)(TForm1&);
    };
    const Way ways[] = {
        {"File > Save", false, false, [](TForm1& m) { m.File1.Click(); m.Save1.Click(); }},
        {"File > Exit", true, false, [](TForm1& m) { m.File1.Click(); m.Exit1.Click(); }},
        {"close box", true, true, [](TForm1& m) { m.Window()->close(); }},
        {"close request", true, true, [](TForm1& m) { m.Close(); }},
    };
    const auto kpFormat = [this] { return ReadText(Folder() / "KPFormat.txt"); };
    // Product line of slot 0 of day part 1 ("EGG1"), its fields.
    const auto slot0 = [&] {
        const std::string text = kpFormat();
        const std::size_t at = text.find(",EGG1,");
        std::vector<std::string> fields;
        if (at == std::string::npos) return fields;
        std::string field;
        for (std::size_t i = at; i < text.size() && text[i] != ';'; ++i) {
            if (text[i] == ',') {
                fields.push_back(field);
                field.clear();
            } else {
                field += text[i];
            }
        }
        fields.push_back(field);
        return fields;
    };
    enum : std::size_t { kTotalField = 11, kMaxField = 13 };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const auto leave = [&](bool onSchedule) {
            std::filesystem::remove(Folder() / "KPFormat.txt");
            if (way.asks && onSchedule)
                modal_.Expect(ModalKind::AppMessageBox, Msg(69), AppYes);
            if (way.asks) modal_.Expect(ModalKind::AppMessageBox, Msg(65), AppYes);
            way.run(*main_);
            EXPECT_EQ(modal_.Pending(), 0u);
            if (way.closes) {
                main_->Show();
                QApplication::setActiveWindow(main_->Window());
            }
        };

        // Half Hour Sales: a sale typed into the first half hour.
        Forecast().SetHalfHourSales(0, 10);
        ClickTab(kHalfHour);
        ASSERT_TRUE(halfHour_->StringGrid1.SelectCell(2, 1));
        Type("30");
        leave(false);
        EXPECT_NE(kpFormat().find(WideToUtf8(Forecast().GetHalfHourLabel(0)) + ",30; "), std::string::npos)
            << "Half Hour Sales";
        if (!way.closes) {
            // The page still shown shows the totals with the sale stored.
            ASSERT_TRUE(DayPartSales().CalcDayPartSales());
            EXPECT_EQ(WideToUtf8(halfHour_->Label4.Caption()),
                      "$" + std::to_string(DayPartSales().GetSalesDayPart1()) + ".00");
        }

        // Product Settings: a MAX/PAN typed, then one out of range.
        Forecast().SetMaxPerPanDayPart1(0, 7);
        ClickTab(kProductMix);
        ASSERT_TRUE(productMix_->StringGrid1.SelectCell(kMax, 1));
        Type("9");
        leave(false);
        ASSERT_GT(slot0().size(), kMaxField);
        EXPECT_EQ(slot0()[kMaxField], "9") << "Product Settings";
        ASSERT_EQ(Tab(), kProductMix);
        ASSERT_TRUE(productMix_->StringGrid1.SelectCell(kMax, 1));
        Type("150");
        ExpectMessage(51);
        leave(false);
        ASSERT_GT(slot0().size(), kMaxField);
        EXPECT_EQ(slot0()[kMaxField], "9") << "Product Settings, refused";
        EXPECT_EQ(productMix_->StringGrid1.Cell(kMax, 1), u"9");

        // Names and Mix: a total typed for the first product.
        Forecast().SetTotalPattiesDayPart1(0, 40);
        ClickTab(kNames);
        ASSERT_TRUE(mix_->StringGrid1.SelectCell(3, 1));
        Type("55");
        leave(false);
        ASSERT_GT(slot0().size(), kTotalField);
        EXPECT_EQ(slot0()[kTotalField], "55") << "Names and Mix";

        // The schedule: with the mouse, today's second manager ends at
        // 8:00pm and a third one is named for the evening.
        ResetSchedule();
        Schedule().SetLaborCfgPath(Folder() / "LaborCfg.txt");
        Schedule().LoadLaborCfg();
        ClickTab(kSchedule);
        schedule_->CellClick(5);
        ASSERT_TRUE(schedule_->ListBox1.Visible());
        const std::vector<std::u16string> ends = schedule_->ListBox1.Items();
        const auto eight = std::find(ends.begin(), ends.end(), u"8:00pm");
        ASSERT_NE(eight, ends.end());
        schedule_->ListBox1.PressItem(static_cast<int>(eight - ends.begin()));
        schedule_->CellClick(6);
        ASSERT_TRUE(schedule_->ListBox2.Visible());
        schedule_->ListBox2.PressItem(0);
        leave(true);
        const std::string labour = ReadText(Folder() / "LaborCfg.txt");
        EXPECT_NE(labour.find("Count=3\r\n"), std::string::npos) << labour;
        EXPECT_NE(labour.find("3a=Ann Lee\r\n"), std::string::npos) << labour;
        ClickTab(kTransfer);
    }

    // Forecast > Save As writes the forecast with the sale typed.
    std::filesystem::create_directories(root_ / "out" / "Special Days");
    Forecast().SetPosFileDirectory("C:\\out");
    Forecast().SetHalfHourSales(0, 10);
    ClickTab(kHalfHour);
    ASSERT_TRUE(halfHour_->StringGrid1.SelectCell(2, 1));
    Type("40");
    main_->ForecastSaveAs.Click();
    ASSERT_TRUE(main_->SaveAsBox.Visible());
    modal_.Expect(ModalKind::AppMessageBox, Msg(93), AppYes);
    main_->SaveAsSave.Click();
    EXPECT_EQ(modal_.Pending(), 0u);
    const std::string saved = ReadText(root_ / "out" / "Special Days" / "KP_KitchenPallix160315Tue.csv");
    EXPECT_NE(saved.find(WideToUtf8(Forecast().GetHalfHourLabel(0)) + ",40\r\n"), std::string::npos) << saved;
}

// The forecast boxes of the main window take the keyboard when they open:
// arrows move in their list, not on the page behind; Tab and Shift+Tab go
// round the box; Escape is its Cancel and gives the keyboard back to the
// page; Enter on an entry or on the box's button does what they do.
TEST_F(PageKeyboardTest, TheForecastBoxesTakeTheKeyboard) {
    std::string halfHours;
    for (int i = 0; i < 48; ++i) halfHours += "05:00 AM to 05:30 AM,100\r\n";
    for (const char* name : {"KitchenPallix160314Mon.csv", "KitchenPallix160315Tue.csv"})
        std::ofstream(root_ / "out" / name, std::ios::binary)
            << "Report: 1,\r\nProduct Mix,\r\nRest No: 5,\r\nDay Used,\r\nDate: ,\r\nDay Part 1,\r\n"
               "EGG1,40,EGG1,0,0,0,0\r\nDay Part 2,\r\nEGG1,40,EGG1,0,0,0,0\r\nChange Over time,10:30AM\r\n"
            << halfHours;
    Forecast().SetPosFileDirectory("C:\\out");
    Forecast().SetPosNameDayPart1(0, u"EGG1");
    Forecast().SetPosNameDayPart2(0, u"EGG1");

    struct Box {
        const char* name;
        TForm1::Item& command;
        GroupBox& box;
        std::vector<QWidget*> ring;  // in Tab order, the first one has the keyboard
    };
    const std::vector<Box> boxes = {
        {"Recall", main_->ForecastRecall, main_->ForecastSelectBox,
         {main_->FileListBox1.Widget(), main_->ForecastSelect.Widget(), main_->ForecastCancel.Widget()}},
        {"Remove", main_->ForecastDelete, main_->DeleteForecastBox,
         {main_->FileListBox2.Widget(), main_->DeleteForecastDelete.Widget(), main_->DeleteForecastCancel.Widget()}},
        {"Save As", main_->ForecastSaveAs, main_->SaveAsBox,
         {main_->SaveAsForecastName.Widget(), main_->YearSelector.Widget(), main_->MonthSelector.Widget(),
          main_->DaySelector.Widget(), main_->SaveAsSave.Widget(), main_->SaveAsCancel.Widget()}},
    };
    for (const int tab : {kSchedule, kHalfHour}) {
        if (Tab() != tab) ClickTab(tab);
        for (const Box& b : boxes) {
            SCOPED_TRACE(std::string(b.name) + " over tab " + std::to_string(tab));
            const int row = halfHour_->StringGrid1.Row();
            const int cell = schedule_->CurrentCell();
            main_->Forecast.Click();
            b.command.Click();
            ASSERT_TRUE(b.box.Visible());
            EXPECT_TRUE(HasKeyboard(b.ring.front()));
            Press(Qt::Key_Down);
            Press(Qt::Key_Down);
            EXPECT_EQ(halfHour_->StringGrid1.Row(), row) << "the page behind moved";
            EXPECT_EQ(schedule_->CurrentCell(), cell) << "the page behind moved";
            for (std::size_t i = 1; i <= b.ring.size(); ++i) {
                Press(Qt::Key_Tab);
                EXPECT_TRUE(HasKeyboard(b.ring[i % b.ring.size()])) << "Tab " << i;
            }
            Press(Qt::Key_Backtab);
            EXPECT_TRUE(HasKeyboard(b.ring.back())) << "Shift+Tab";
            Press(Qt::Key_Escape);
            EXPECT_FALSE(b.box.Visible());
            EXPECT_TRUE(HasKeyboard(PagesKeyboard())) << "the keyboard is not back on the page";
        }
    }

    // Save As: what is typed replaces the name offered.
    main_->ForecastSaveAs.Click();
    Type("7");
    EXPECT_EQ(main_->SaveAsForecastName.Text(), u"7");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(main_->SaveAsBox.Visible());

    // The Recall list: Down onto a forecast, Enter recalls it.
    main_->ForecastRecall.Click();
    ASSERT_TRUE(main_->ForecastSelectBox.Visible());
    const auto select = [this](ListBox& list, std::u16string_view name) {
        for (int i = 0; i < list.Count() && list.Item(list.ItemIndex() < 0 ? 0 : list.ItemIndex()) != name; ++i)
            Press(Qt::Key_Down);
        ASSERT_EQ(list.Item(list.ItemIndex()), name);
    };
    select(main_->FileListBox1, u"KitchenPallix160314Mon.csv");
    Press(Qt::Key_Return);
    EXPECT_FALSE(main_->ForecastSelectBox.Visible());
    ASSERT_TRUE(Forecast().IsForecastRecalled());
    EXPECT_EQ(Tab(), kNames);
    EXPECT_TRUE(HasKeyboard(mix_->StringGrid1.Widget()));

    // Tab to its Recall button and Enter on it.
    ClickTab(kHalfHour);
    main_->ForecastRecall.Click();
    select(main_->FileListBox1, u"KitchenPallix160315Tue.csv");
    Press(Qt::Key_Tab);
    ASSERT_TRUE(HasKeyboard(main_->ForecastSelect.Widget()));
    Press(Qt::Key_Return);
    EXPECT_FALSE(main_->ForecastSelectBox.Visible());
    EXPECT_EQ(Tab(), kNames);
    EXPECT_NE(MainWindowSettings().GetLastFileLoaded().find("KitchenPallix160315Tue"), std::string::npos);

    // The Remove list: Enter on a forecast asks first; No keeps the box and its keyboard.
    main_->ForecastDelete.Click();
    select(main_->FileListBox2, u"KitchenPallix160314Mon.csv");
    modal_.Expect(ModalKind::MessageBox, Msg(410), IDNO);
    Press(Qt::Key_Return);
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_TRUE(main_->DeleteForecastBox.Visible());
    EXPECT_TRUE(HasKeyboard(main_->FileListBox2.Widget()));
    modal_.Expect(ModalKind::MessageBox, Msg(410), IDYES);
    Press(Qt::Key_Return);
    EXPECT_FALSE(std::filesystem::exists(root_ / "out" / "KitchenPallix160314Mon.csv"));
    EXPECT_FALSE(main_->DeleteForecastBox.Visible());
    EXPECT_TRUE(HasKeyboard(PagesKeyboard()));
}

TEST_F(PageKeyboardTest, AfterARefusedSaleTheKeyboardIsBackInTheGrid) {
    ClickTab(kHalfHour);
    ASSERT_TRUE(halfHour_->StringGrid1.SelectCell(2, 1));  // as the first paint selects it
    Type("99999");
    ExpectMessage(42);
    Press(Qt::Key_Return);
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(Forecast().GetHalfHourSales(0), 10);
    EXPECT_TRUE(HasKeyboard(halfHour_->StringGrid1.Widget()));
    ASSERT_EQ(halfHour_->StringGrid1.Row(), 2);  // Enter moved on
    Type("30");
    Press(Qt::Key_Return);
    EXPECT_EQ(Forecast().GetHalfHourSales(1), 30);
}

}  // namespace
}  // namespace pallix::test
