// The "Manager's Schedule" page, the manager names dialog and the store
// hours dialog on the offscreen platform, with scripted answers and a fixed
// clock (Tuesday 15 March 2016, noon).

#include "PlanningTestSupport.h"

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/LangTrans.h"
#include "languages/LanguageFactory.h"
#include "planning/forms/PlanningDialogs.h"
#include "planning/forms/TMgrSchedule.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "tests/ui/KeyboardTestSupport.h"

namespace pallix {
namespace {

using testing_support::LocalAt;
using testing_support::PlanningTest;

// The model's number for the current day; the day k days later is kToday + k. The navigation tests
// reach day 20 thirteen days on, so they rest on this being 7.
constexpr int kToday = MgrScheduleModel::kToday;

// Fixture for the page and the names dialog. Both work on the one schedule model that Schedule()
// hands out, so a test seeds the labour file, opens a form, drives its controls, and then checks
// three places: what the form shows, what the model holds and what the file says. Message boxes
// are answered from a script that has to be filled before the action that raises them.
class MgrScheduleTest : public PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        // A message box that no test step announced becomes a test failure with its reason,
        // caption and text. That is why tests expecting silence need no extra check of their own.
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.caption) << " / " << WideToUtf8(r.text);
        };
        // The model is pointed at the test's own labour file before anything can load or save.
        Schedule().SetLaborCfgPath(LaborPath());
    }
    void TearDown() override {
        // The modal runner is static and would outlast the test; a test's runner may hold
        // references to locals that are gone by now, so it is cleared first. The page then goes
        // before the base class takes down what it set up.
        Form::SetModalRunner(nullptr);
        page_.reset();
        PlanningTest::TearDown();
    }

    // A labour file with these manager names (and nothing else entered).
    void SeedNames(const std::vector<std::string>& names) {
        // The names go through the file on purpose: they are saved, the model is reset, and the
        // path is set again on the model that follows. What a test sees later has therefore been
        // read back from disk. Tests of the names dialog call LoadLaborCfg themselves, while tests
        // of the page leave the loading to its showing.
        MgrScheduleModel& m = Schedule();
        ASSERT_TRUE(m.LoadLaborCfg());
        for (std::size_t i = 0; i < names.size(); ++i) m.SetManagerName(static_cast<int>(i), names[i]);
        ASSERT_TRUE(m.SaveLaborCfg());
        ResetSchedule();
        Schedule().SetLaborCfgPath(LaborPath());
    }
    void SeedTwoManagers() { SeedNames({"Ann Lee", "Bob Stone"}); }

    // Builds a new page, puts the tab hook in place and shows it. A second call constructs the new
    // page before the old one is destroyed, because the assignment to the pointer comes after the
    // construction.
    TMgrSchedule& OpenPage() {
        page_ = std::make_unique<TMgrSchedule>();
        // Stands in for the main window's tab change: the page asks to be left by passing the
        // function key here, and the test keeps it.
        page_->selectTabByKey = [this](uint16_t key) { switchedTo_ = key; };
        page_->Show();
        return *page_;
    }
    TMgrSchedule& P() { return *page_; }
    MgrScheduleModel& S() { return Schedule(); }
    int Shown() { return S().GetShownDay(); }
    std::string Cell(int cell) { return WideToUtf8(P().CellText(cell)); }

    // Picks `name` for the name cell of `row` as a click on the list would.
    void ChooseName(int row, const std::string& name) {
        // Cells are numbered row by row, three to a row: name at 3 * row, start at 3 * row + 1,
        // end at 3 * row + 2. For row 1 these are 3, 4 and 5.
        P().CellClick(3 * row);
        ASSERT_TRUE(P().ListBox2.Visible()) << "no name list for row " << row;
        // The search goes by the whole name behind each entry and not by the text on show, which
        // may be cut with dots. An unknown name leaves -1 and fails below. The ASSERT lines here
        // end this helper alone; the calling test goes on.
        int index = -1;
        for (int i = 0; i < P().ListBox2.Count(); ++i)
            if (P().ListedName(i) == name) index = i;
        ASSERT_GE(index, 0) << name;
        P().ListBox2.PressItem(index);
        EXPECT_FALSE(P().ListBox2.Visible());
    }
    // Picks the end `entry` for `row`.
    void ChooseEnd(int row, std::u16string_view entry) {
        // The end cell is the third of its row, so row 1 opens the list from cell 5.
        P().CellClick(3 * row + 2);
        ASSERT_TRUE(P().ListBox1.Visible()) << "no end-time list for row " << row;
        const auto items = P().ListBox1.Items();
        // The entry has to be spelled in the current clock's form and lie within the times offered
        // for this row, as the list leaves out the others. A missing entry fails here and does not
        // press a wrong one.
        const auto it = std::find(items.begin(), items.end(), entry);
        ASSERT_NE(it, items.end()) << WideToUtf8(entry);
        P().ListBox1.PressItem(static_cast<int>(it - items.begin()));
        EXPECT_FALSE(P().ListBox1.Visible());
    }
    void ChooseTodaysManagers() {
        ChooseName(0, "Ann Lee");
        ChooseName(1, "Bob Stone");
    }
    void ExpectMessage(int number) {
        // The text is looked up by its number in the message table, so it follows the current
        // language. Call this right before the action; a later Pending() of 0 shows that the
        // message really came.
        modal_.Expect(ModalKind::AppMessageBox, Msg(static_cast<uint16_t>(number)), AppOk);
    }
    // The file in the Windows form the manager knows; it was there, so it was kept.
    void ExpectWriteFailure() {
        modal_.Expect(ModalKind::MessageBox, u"\\LaborCfg.txt\n could not be written.\nThe previous file was kept", IDOK);
    }
    // Takes away every write permission but leaves the file readable, so a save fails while the
    // test can still compare the contents with what was there before.
    void MakeReadOnly() { ASSERT_EQ(::chmod(LaborPath().c_str(), 0444), 0); }
    // Reads the file afresh on each call, from the section named after the day's date. The default
    // tells a missing key from one that is there but empty.
    std::string Key(int day, const std::string& key) {
        return IniFile(LaborPath()).ReadString(S().GetDateKey(day), key, "<none>");
    }

    ScriptedModal modal_;
    std::unique_ptr<TMgrSchedule> page_;
    // Key of the last tab change the page asked for; 0 means it stayed. Nothing in the fixture
    // sets it back, so a test that has already left the page once clears it before trying again.
    uint16_t switchedTo_ = 0;
};

// ---------------------------------------------------------------------------
// Manager names

TEST_F(MgrScheduleTest, FirstStartWithoutNamesOpensTheNamesDialogAtTheFirstShow) {
    TForm11 names;
    int shown = 0;
    // Plays the user in place of a real modal loop: adds one name and presses Exit, which writes
    // the file. The counter tells how often the dialog was opened.
    Form::SetModalRunner([&](Form& form) {
        ASSERT_EQ(&form, &names);
        ++shown;
        names.Edit1.SetText(u"Ann Lee");
        names.AddBtn.Click();
        names.ExitBtn.Click();
    });
    // The page is shown before the hook is assigned, so its first showing is already used up.
    // Hiding it and calling FormShow again must not open the dialog.
    TMgrSchedule& page = OpenPage();
    page.showManagerNames = [&names] { names.ShowModal(); };
    page.Hide();
    page.FormShow();
    EXPECT_EQ(shown, 0) << "the hook came after the first showing";

    // The same on a page that had its hook from the start.
    page_.reset();
    // Back to a true first start: no page, nothing in memory and no labour file. This time the
    // hook is assigned before Show, so the first showing finds no names and opens the dialog.
    ResetSchedule();
    std::filesystem::remove(LaborPath());
    Schedule().SetLaborCfgPath(LaborPath());
    page_ = std::make_unique<TMgrSchedule>();
    page_->showManagerNames = [&names] { names.ShowModal(); };
    page_->Show();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(IniFile(LaborPath()).ReadString("Manager Names", "Name1", ""), "Ann Lee");
    page_->Hide();
    page_->Show();
    EXPECT_EQ(shown, 1) << "only the first showing opens it";
}

// The Russian catalogue keeps its delete row in English; the names dialog
// says remove in Russian all the same (the forecast commands' word).
TEST_F(MgrScheduleTest, NamesDialogButtonsSpeakRussian) {
    InstallLanguages();
    SetLanguage(8);
    MainWindowSettings().StoreLanguageIndex(8);
    TForm11 names;
    names.FormShow();
    EXPECT_EQ(names.AddBtn.Caption(), u"\u0414\u043e\u0431\u0430\u0432\u0438\u0442\u044c");  // Добавить
    EXPECT_EQ(names.DeleteBtn.Caption(), u"\u0423\u0434\u0430\u043b\u0438\u0442\u044c");     // Удалить
    // The current language is not held by the fixture, so the test gives it back itself.
    ReleaseCurrentLang();
}

// The list has room for twenty names, at index 0 to 19. Nineteen are seeded, so one more fits and
// the next is refused.
TEST_F(MgrScheduleTest, NamesDialogAddsUpToTwentyTrimmedNames) {
    std::vector<std::string> names;
    for (int i = 1; i <= 19; ++i) names.push_back("Manager " + std::to_string(i));
    SeedNames(names);
    ASSERT_TRUE(S().LoadLaborCfg());
    TForm11 dialog;
    dialog.Show();
    EXPECT_EQ(dialog.CheckListBox1.Count(), 19);
    dialog.Edit1.SetText(u" Ann Lee ");
    // Enter in the edit adds the name just as the button does. The blanks around it are cut before
    // it is stored as the twentieth name, and the edit is emptied for the next one.
    dialog.Edit1.SendKeyDown(VK_RETURN);
    EXPECT_EQ(S().GetManagerName(19), "Ann Lee");
    EXPECT_EQ(dialog.Edit1.Text(), u"");
    // With the list full, the twenty-first name brings a message. The count stays at 20 and the
    // edit is emptied all the same, unlike a name refused for its characters, which stays.
    modal_.Expect(ModalKind::AppMessageBox, u"Cannot add more names", AppOk);
    dialog.Edit1.SetText(u"Zoe");
    dialog.AddBtn.Click();
    EXPECT_EQ(modal_.Pending(), 0u);
    ASSERT_FALSE(modal_.Asked().empty());
    EXPECT_EQ(modal_.Asked().back().caption, u"Information");
    EXPECT_EQ(dialog.CheckListBox1.Count(), 20);
    EXPECT_EQ(dialog.Edit1.Text(), u"");
}

// The tab, the 0x01, the 0x7f and the line end are dropped, while the blank inside the name stays,
// which gives "Ann Lee". Text of blanks alone adds nothing and brings no message, so index 1
// remains empty. Escape clears a half typed name without adding it.
TEST_F(MgrScheduleTest, TypedNameKeepsNoControlCharacterAndBlankNamesAreNotAdded) {
    SeedNames({});
    ASSERT_TRUE(S().LoadLaborCfg());
    TForm11 dialog;
    dialog.Show();
    dialog.Edit1.SetText(u"\tAnn\u0001 Lee\u007f\r\n");
    dialog.AddBtn.Click();
    dialog.Edit1.SetText(u"   ");
    dialog.AddBtn.Click();
    EXPECT_EQ(S().GetManagerName(0), "Ann Lee");
    EXPECT_EQ(S().GetManagerName(1), "");
    dialog.Edit1.SetText(u"Bob");
    dialog.Edit1.SendKeyDown(VK_ESCAPE);
    EXPECT_EQ(dialog.Edit1.Text(), u"");
    dialog.ExitBtn.Click();
    EXPECT_EQ(IniFile(LaborPath()).ReadString("Manager Names", "Name1", ""), "Ann Lee");
}

// A name the installation's code page cannot hold is refused with Save As's
// message and stays in the edit; the labour file never gets "????".
TEST_F(MgrScheduleTest, NamesDialogRefusesANameTheCodePageCannotHold) {
    SeedNames({});
    ASSERT_TRUE(S().LoadLaborCfg());
    struct Case {
        int codePage;
        std::u16string typed;
        std::string stored;  // empty: refused
    };
    // The same Russian name is refused under 1252 and stored under 1251 as one byte for each
    // letter, so the outcome depends on the code page and not on the script. In the Spanish name
    // the literal is split before "ez" because a hex escape takes in every hex digit that follows,
    // and e is one.
    const Case cases[] = {
        {1252, u"\u5c71\u7530\u592a\u90ce", ""},                      // 山田太郎
        {1252, u"\u0418\u0432\u0430\u043d", ""},                      // Иван
        {1252, u"Jos\u00e9 N\u00fa\u00f1ez", "Jos\xe9 N\xfa\xf1" "ez"},
        {1251, u"\u0418\u0432\u0430\u043d", "\xc8\xe2\xe0\xed"},
    };
    TForm11 dialog;
    dialog.Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        SetAnsiCodePageForTesting(c.codePage);
        // Each case starts from an empty list, so its result is found at index 0. The names are
        // emptied in the model behind the dialog's back, hence the call to fill the dialog's list
        // again.
        for (int i = 0; i < MgrScheduleModel::kNames; ++i) S().SetManagerName(i, "");
        dialog.FillNameList();
        dialog.Edit1.SetText(c.typed);
        if (c.stored.empty()) ExpectMessage(81);
        dialog.AddBtn.Click();
        EXPECT_EQ(modal_.Pending(), 0u);
        EXPECT_EQ(S().GetManagerName(0), c.stored);
        // A refused name stays in the edit so that the user can mend it; an accepted one makes
        // room for the next.
        EXPECT_EQ(dialog.Edit1.Text(), c.stored.empty() ? c.typed : u"");
    }
    // Takes back the code page forced for the cases, which would otherwise stay in force after
    // this test.
    SetAnsiCodePageForTesting(0);
}

// Escape empties the edit while it holds a name, and then leaves the dialog
// as Exit does (the names written), wherever the keyboard is.
TEST_F(MgrScheduleTest, NamesDialogEscapeLeavesItAsExitDoes) {
    SeedNames({});
    ASSERT_TRUE(S().LoadLaborCfg());
    // This name is put in memory only. Finding it in the file later proves that leaving with
    // Escape has saved the names.
    S().SetManagerName(0, "A One");
    // Sends a real key press through Qt, not a call of the handler. The form takes the focus first
    // and pending events are run, so that the control is the one holding the keyboard when the key
    // arrives.
    const auto escapeFrom = [](TForm11& dialog, Control& control) {
        dialog.SetFocus();
        QApplication::processEvents();
        control.SetFocus();
        return test::PressAndRelease(Qt::Key_Escape);
    };
    TForm11 dialog;
    dialog.Show();
    dialog.Edit1.SetText(u"half typed");
    ASSERT_TRUE(escapeFrom(dialog, dialog.Edit1));
    EXPECT_EQ(dialog.Edit1.Text(), u"");
    EXPECT_TRUE(dialog.Visible());
    // The keyboard is still in the edit, which is now empty, so the second Escape closes the
    // dialog.
    ASSERT_TRUE(test::PressAndRelease(Qt::Key_Escape));
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(IniFile(LaborPath()).ReadString("Manager Names", "Name1", ""), "A One");

    // From a button with nothing typed, a single Escape is enough to leave.
    TForm11 again;
    again.Show();
    ASSERT_TRUE(escapeFrom(again, again.DeleteBtn));
    EXPECT_FALSE(again.Visible());
}

// Removing a name moves the later ones up, so the checked positions must not be applied one by one
// to a list that has already shifted: once index 0 is gone, index 2 would be "D Four" instead of
// "C Three". The right result is B, D, E at 0 to 2 and nothing at 3.
TEST_F(MgrScheduleTest, RemovingFirstAndThirdOfFiveLeavesThreeNamesInOrder) {
    SeedNames({"A One", "B Two", "C Three", "D Four", "E Five"});
    ASSERT_TRUE(S().LoadLaborCfg());
    TForm11 dialog;
    dialog.Show();
    dialog.CheckListBox1.SetChecked(0, true);
    dialog.CheckListBox1.SetChecked(2, true);
    dialog.DeleteBtn.Click();
    EXPECT_EQ(S().GetManagerName(0), "B Two");
    EXPECT_EQ(S().GetManagerName(1), "D Four");
    EXPECT_EQ(S().GetManagerName(2), "E Five");
    EXPECT_EQ(S().GetManagerName(3), "");
    EXPECT_EQ(dialog.CheckListBox1.Count(), 3);
    dialog.ExitBtn.Click();
    // Counting the keys shows that Name4 and Name5 are gone from the file too. Left behind, they
    // would come back as managers at the next load.
    const auto keys = IniFile(LaborPath()).Keys("Manager Names");
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(IniFile(LaborPath()).ReadString("Manager Names", "Name3", ""), "E Five");
}

TEST_F(MgrScheduleTest, NamesDialogExitReportsAFailedWriteAndKeepsTheFile) {
    SeedNames({"A One"});
    ASSERT_TRUE(S().LoadLaborCfg());
    // The contents are taken before the file is locked and compared byte for byte after the failed
    // save. The new name stays in memory although it did not reach the disk.
    const std::string before = ReadAll(LaborPath());
    MakeReadOnly();
    TForm11 dialog;
    dialog.Show();
    dialog.Edit1.SetText(u"B Two");
    dialog.AddBtn.Click();
    ExpectWriteFailure();
    dialog.ExitBtn.Click();
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(ReadAll(LaborPath()), before);
    EXPECT_EQ(S().GetManagerName(1), "B Two");
}

// ---------------------------------------------------------------------------
// Day view, leaving the page

TEST_F(MgrScheduleTest, EmptyDayShowsTheDefaultRowsAndHoldsThem) {
    // Showing a day without rows puts the two default rows into the model as well as on the
    // screen, so its count is 2 right after opening. The day shift ends at 4:00pm, which is 16 *
    // 60 = 960 minutes, and the night shift starts there.
    SeedTwoManagers();
    OpenPage();
    EXPECT_EQ(Shown(), kToday);
    const std::vector<std::string> expected{"Day Manager", "Open", "4:00pm", "Night Manager", "4:00pm", "Close"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Cell(i), expected[static_cast<std::size_t>(i)]) << i;
    for (int i = 6; i < TMgrSchedule::kCells; ++i) EXPECT_EQ(Cell(i), "") << i;
    EXPECT_EQ(S().GetCount(kToday), 2);
    EXPECT_EQ(S().GetRowName(kToday, 1), "Night Manager");
    EXPECT_EQ(S().GetEndMinutes(kToday, 0), 960);
    EXPECT_EQ(WideToUtf8(P().Label4.Caption()), "03/15/2016");
    // Today is the first day that can be shown, so the way back and the return to today are off
    // and the way forward is on. Today's opening and closing can be changed here.
    EXPECT_FALSE(P().Button2.Enabled());
    EXPECT_FALSE(P().ReturnToday.Enabled());
    EXPECT_TRUE(P().Button3.Enabled());
    EXPECT_TRUE(P().OpenTimeEdit.Enabled());
    EXPECT_EQ(P().OpenTimeEdit.Text(), u"06:00am");
    EXPECT_EQ(P().CloseTimeEdit.Text(), u"12:00am");
}

// With the 24-hour clock, midnight reads "0:00" and counts as 0 minutes, while the 12-hour choice
// of midnight in the store hours gives 1440. Code that compares times has to cope with both.
TEST_F(MgrScheduleTest, TwentyFourHourClockShowsSixteenHundredAndMidnightAsZero) {
    SeedTwoManagers();
    MainWindowSettings().SetTimeFormat(false);
    OpenPage();
    EXPECT_EQ(Cell(2), "16:00");
    EXPECT_EQ(Cell(4), "16:00");
    ChooseTodaysManagers();
    // The time boxes list half hours from 5:00 on, so entry n is 300 + 30 * n minutes, less 1440
    // once past midnight. Entry 40 gives 1500 - 1440 = 60. With this closing, an end at 0:00 is no
    // longer the end of the day, and the chain adds a row 2 running to Close.
    P().CloseTimeEdit.Choose(40);  // "1:00": midnight lies within the day
    ChooseEnd(0, u"12:00");
    ChooseEnd(1, u"0:00");
    EXPECT_EQ(Cell(5), "0:00");
    P().StoreGridEdits();
    EXPECT_EQ(S().GetEndMinutes(kToday, 1), 0) << "an end at midnight is 0, not 1440";
    EXPECT_EQ(S().GetEndMinutes(kToday, 2), 60) << "Close is the weekday's closing time";
    // A stored 12-hour label is shown in the clock's own form.
    S().SetEndLabel(kToday, 1, "12:00am");
    S().SetEndLabel(kToday, 0, "12:30pm");
    P().ShowDay();
    EXPECT_EQ(Cell(5), "0:00");
    EXPECT_EQ(Cell(2), "12:30");
    // "4:30" is 4 * 60 + 30 = 270 and "Close" takes today's closing, 60. A label in the 12-hour
    // form cannot be read while the 24-hour clock is set and counts as an empty cell; the page has
    // to convert stored labels before it reads them.
    EXPECT_EQ(P().LabelToMinutes("4:30", 2), 270);
    EXPECT_EQ(P().LabelToMinutes("Close", 5), 60);
    EXPECT_EQ(P().LabelToMinutes("4:00pm", 2), MgrScheduleModel::kEmptyCell);
}

TEST_F(MgrScheduleTest, FunctionKeysLeaveOnlyAValidScheduleAndF2DoesNothing) {
    SeedTwoManagers();
    OpenPage();
    P().SendKeyDown(VK_F2);
    EXPECT_EQ(switchedTo_, 0);
    EXPECT_EQ(modal_.Asked().size(), 0u);

    // The two default names are still in place, so the page refuses to be left: a message, no tab
    // change and no write.
    const std::string before = ReadAll(LaborPath());
    ExpectMessage(87);
    P().SendKeyDown(VK_F3);
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(switchedTo_, 0) << "the page stays";
    EXPECT_EQ(ReadAll(LaborPath()), before);

    ChooseTodaysManagers();
    P().SendKeyDown(VK_F3);
    EXPECT_EQ(switchedTo_, VK_F3);
    // Each row has three keys in the day's section: a for the name, b for the start and end
    // labels, c for the same times in minutes. Open and Close become numbers in c only, so row 1
    // starts at today's opening and row 2 ends at today's closing.
    EXPECT_EQ(Key(kToday, "Count"), "2");
    EXPECT_EQ(Key(kToday, "1a"), "Ann Lee");
    EXPECT_EQ(Key(kToday, "1b"), "Open, 4:00pm");
    EXPECT_EQ(Key(kToday, "1c"), std::to_string(S().GetTodayOpen()) + ", 960");
    EXPECT_EQ(Key(kToday, "2c"), "960, " + std::to_string(S().GetTodayClose()));
}

TEST_F(MgrScheduleTest, TodaysOpenAndCloseLabelsAreWrittenAsTodaysHours) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    // Entry 4 is 300 + 4 * 30 = 420. The choice changes both today's opening and the hours of
    // today's weekday; Tuesday is index 2, as the week starts with Sunday at 0.
    P().OpenTimeEdit.Choose(4);  // "7:00am"
    EXPECT_EQ(S().GetTodayOpen(), 420);
    EXPECT_EQ(S().StoreHours[2].OpenTime, 420);
    // Entry 38 is 300 + 38 * 30 = 1440, so on the 12-hour clock midnight is stored as the end of
    // the day and not as 0.
    P().CloseTimeEdit.Choose(38);  // "12:00am"
    EXPECT_EQ(S().GetTodayClose(), 1440);
    P().SendKeyDown(VK_F4);
    EXPECT_EQ(Key(kToday, "1c"), "420, 960");
    EXPECT_EQ(Key(kToday, "2c"), "960, 1440");
    EXPECT_EQ(IniFile(LaborPath()).ReadString("Open Times", "Tuesday", ""), "420");
}

TEST_F(MgrScheduleTest, TypedTextInTodaysBoxesIsDroppedOnLeaving) {
    SeedTwoManagers();
    OpenPage();
    // Text set in a box is no choice from its list. On leaving, the box goes back to the stored
    // time, 360 shown as 06:00am, and the model is not touched.
    P().OpenTimeEdit.SetText(u"9:13am");
    P().OpenTimeEdit.OnExit();
    EXPECT_EQ(P().OpenTimeEdit.Text(), u"06:00am");
    EXPECT_EQ(S().GetTodayOpen(), 360);
    MainWindowSettings().SetTimeFormat(false);
    // The page takes up the new clock form when it is shown again. Entry 38 then reads "0:00" and
    // stores 0, and the typed word that follows must not disturb that value.
    P().FormShow();
    P().CloseTimeEdit.Choose(38);  // "0:00"
    EXPECT_EQ(S().GetTodayClose(), 0);
    P().CloseTimeEdit.SetText(u"banana");
    P().CloseTimeEdit.OnExit();
    EXPECT_EQ(P().CloseTimeEdit.Text(), u"00:00");
}

TEST_F(MgrScheduleTest, FailedWriteOnLeavingTheSchedulePageIsReported) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    const std::string before = ReadAll(LaborPath());
    // Locked only after the managers are chosen, so that the schedule is valid and leaving the
    // page gets as far as the write.
    MakeReadOnly();
    ExpectWriteFailure();
    P().SendKeyDown(VK_F5);
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(ReadAll(LaborPath()), before) << "the old file stays";
    EXPECT_EQ(S().GetRowName(kToday, 0), "Ann Lee") << "and so does the schedule in memory";
}

// ---------------------------------------------------------------------------
// The chain of rows

TEST_F(MgrScheduleTest, EndTimeChainsIntoTheNextRow) {
    // Rows form a chain: the end of one row is the start of the next, so start cells are never
    // chosen directly. Names sit apart from this; one is chosen for row 0 and the times below it
    // still move.
    SeedTwoManagers();
    OpenPage();
    ChooseName(0, "Ann Lee");
    // Row 0 ends at 12:00pm: row 1 starts there and keeps its end.
    ChooseEnd(0, u"12:00pm");
    EXPECT_EQ(Cell(4), "12:00pm");
    EXPECT_EQ(Cell(5), "Close");
    EXPECT_EQ(S().GetStartMinutes(kToday, 1), 720);
    // The list of row 1 begins with the half hour after its start.
    P().CellClick(5);
    ASSERT_TRUE(P().ListBox1.Visible());
    EXPECT_EQ(P().ListBox1.Item(0), u"12:30pm");
    P().ListBox1.SendKeyDown(VK_ESCAPE);
    EXPECT_FALSE(P().ListBox1.Visible());
    // Row 1 ends at 4:00pm: row 2 starts there and its empty end becomes Close.
    ChooseEnd(1, u"4:00pm");
    EXPECT_EQ(Cell(7), "4:00pm");
    EXPECT_EQ(Cell(8), "Close");
    P().CellClick(8);
    EXPECT_EQ(P().ListBox1.Item(0), u"4:30pm");
    // A click on the bare page closes an open list without choosing anything.
    P().FormClick();
    EXPECT_FALSE(P().ListBox1.Visible());
    // Close for row 1 empties rows 2 to 5, and no list opens below it.
    ChooseName(2, "Bob Stone");
    ChooseEnd(1, u"Close");
    for (int i = 6; i < TMgrSchedule::kCells; ++i) EXPECT_EQ(Cell(i), "") << i;
    EXPECT_EQ(S().GetRowName(kToday, 2), "");
    EXPECT_EQ(S().GetStartLabel(kToday, 2), "");
    P().CellClick(8);
    EXPECT_FALSE(P().ListBox1.Visible());
    EXPECT_TRUE(P().Button3.TabStop()) << "nothing opened, the buttons stay in the tab order";
    P().CellClick(6);
    EXPECT_FALSE(P().ListBox2.Visible()) << "no name for a row without a start";
}

TEST_F(MgrScheduleTest, LastRowAlwaysEndsAtClose) {
    SeedTwoManagers();
    OpenPage();
    // The ends rise from row to row, so each one is still on offer when its turn comes. Five
    // choices fill rows 0 to 4 and the chain hands the last of them, 4:00pm, to row 5 as its start
    // in cell 16.
    const std::u16string ends[] = {u"8:00am", u"10:00am", u"12:00pm", u"2:00pm", u"4:00pm"};
    for (int r = 0; r < 5; ++r) ChooseEnd(r, ends[r]);
    EXPECT_EQ(Cell(16), "4:00pm");
    EXPECT_EQ(Cell(17), "Close");
    P().CellClick(17);
    EXPECT_FALSE(P().ListBox1.Visible()) << "the sixth row's end is not chosen";
    // Enter in a list applies, stores and closes it.
    P().CellClick(14);
    ASSERT_TRUE(P().ListBox1.Visible());
    // Cell 14 is the end of row 4, which starts at 2:00pm. Its list begins at 2:30pm, so index 1
    // is 3:00pm, or 900 minutes.
    P().ListBox1.SetItemIndex(1);
    P().ListBox1.SendKeyDown(VK_RETURN);
    EXPECT_EQ(Cell(14), "3:00pm");
    EXPECT_EQ(S().GetEndMinutes(kToday, 4), 900);
    EXPECT_EQ(Cell(17), "Close");
}

// The arrow keys wrap round: right from the last cell, 17, goes to 0, and left from 0 goes to 17.
// Enter on a name cell opens the name list. Cells 3 and 4 are the name and the start of row 1.
TEST_F(MgrScheduleTest, CellKeysMoveTheFocusAndOpenTheLists) {
    SeedTwoManagers();
    OpenPage();
    uint16_t key = VK_RIGHT;
    P().CellKeyDown(17, key, ssNone);
    EXPECT_EQ(P().CurrentCell(), 0);
    key = VK_LEFT;
    P().CellKeyDown(0, key, ssNone);
    EXPECT_EQ(P().CurrentCell(), 17);
    key = VK_RETURN;
    P().CellKeyDown(3, key, ssNone);
    EXPECT_TRUE(P().ListBox2.Visible());
    EXPECT_FALSE(P().Cells[3]->TabStop()) << "the cells leave the tab order while a list is open";
    key = VK_ESCAPE;
    P().CellKeyDown(3, key, ssNone);
    EXPECT_FALSE(P().ListBox2.Visible());
    EXPECT_TRUE(P().Cells[3]->TabStop());
    EXPECT_FALSE(P().Cells[4]->TabStop()) << "start cells are never tab stops";
}

// ---------------------------------------------------------------------------
// Checks

TEST_F(MgrScheduleTest, ChecksAndTheirMessages) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    // The starting point has to be valid, or the codes below could come from something other than
    // the change under test.
    EXPECT_EQ(P().ValidateSchedule(), 0);

    // The return code and the message are checked apart because code 1 covers two messages: 88 for
    // a missing or unreadable end and for times without a name, 86 for a row that ends before it
    // starts. Unknown or missing names give 4 with 91, and today's default names give 2 with 87.
    struct Case {
        const char* what;
        std::function<void(MgrScheduleModel&)> change;
        int code;
        int message;
    };
    const std::vector<Case> cases{
        {"a named row under an empty one",
         [](MgrScheduleModel& m) { m.SetRowName(kToday, 0, ""); }, 4, 91},
        {"a name not on the list", [](MgrScheduleModel& m) { m.SetRowName(kToday, 1, "Carl Gone"); }, 4, 91},
        {"names compare with their case", [](MgrScheduleModel& m) { m.SetRowName(kToday, 1, "day manager"); }, 4, 91},
        {"a named row without an end", [](MgrScheduleModel& m) { m.SetEndLabel(kToday, 1, ""); }, 1, 88},
        {"an end time on a row without a name",
         [](MgrScheduleModel& m) {
             // Row 2 gets both its times but no name, and row 1 ends at a time so that it is no
             // longer the last row.
             m.SetStartLabel(kToday, 2, "4:00pm");
             m.SetEndLabel(kToday, 2, "Close");
             m.SetEndLabel(kToday, 1, "6:00pm");
         },
         1, 88},
        {"an end in the other clock's form", [](MgrScheduleModel& m) { m.SetEndLabel(kToday, 0, "16:00"); }, 1, 88},
        {"a row that ends before it starts",
         [](MgrScheduleModel& m) {
             // 5:00pm is 1020 and 4:00pm is 960, so the row would last less than nothing.
             m.SetStartLabel(kToday, 1, "5:00pm");
             m.SetEndLabel(kToday, 1, "4:00pm");
         },
         1, 86},
        {"today's default name, whatever else", [](MgrScheduleModel& m) {
             // The unknown name in row 1 gives 91 in a case above. Here 87 comes instead, so the
             // check for default names goes before the check against the list.
             m.SetRowName(kToday, 0, "Day Manager");
             m.SetRowName(kToday, 1, "Carl Gone");
         }, 2, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The day is copied before the change and put back after it, so the cases do not build on
        // each other. The change is made in the model while the cells still show valid rows, so
        // the check has to go by the model.
        const MgrScheduleModel::m_DS2 saved = S().GetDay(kToday);
        c.change(S());
        ExpectMessage(c.message);
        EXPECT_EQ(P().ValidateSchedule(), c.code);
        EXPECT_EQ(modal_.Pending(), 0u);
        S().SetDay(kToday, saved);
    }
}

TEST_F(MgrScheduleTest, AnEndChosenPastTheNextRowsEndIsAnOverlap) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    // Moving row 1's end from Close to 8:00pm opens row 2, which gets its own end, Close. Row 2
    // then needs a name, as a row with an end and no name is refused with 88 before the overlap
    // could be seen.
    ChooseEnd(1, u"8:00pm");
    ChooseName(2, "Ann Lee");
    // Row 0 now ends after row 1's end: row 1 would end before it starts.
    ChooseEnd(0, u"9:00pm");
    EXPECT_EQ(Cell(4), "9:00pm");
    EXPECT_EQ(Cell(5), "8:00pm");
    ExpectMessage(86);
    P().SendKeyDown(VK_F3);
    EXPECT_EQ(switchedTo_, 0);
    // A removed name, checked after the overlap.
    ChooseEnd(0, u"7:00pm");
    S().SetManagerName(1, "");
    ExpectMessage(91);
    P().SendKeyDown(VK_F3);
    EXPECT_EQ(switchedTo_, 0);
    EXPECT_EQ(modal_.Pending(), 0u);
}

// The end-time list offers only the times within the shown day's store
// hours: after the opening and before the closing, then "Close". No shift
// can so be made to start when the store has closed (or at its closing).
TEST_F(MgrScheduleTest, TheEndTimeListOffersOnlyTimesWithinTheDay) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    // A closing at 60 is earlier on the clock than the opening at 360, so it belongs to the next
    // morning and counts as 60 + 1440 = 1500. Compared as bare numbers, no time at all would lie
    // between the two.
    P().CloseTimeEdit.Choose(40);  // "1:00am"
    ASSERT_EQ(S().GetTodayClose(), 60);
    struct Case {
        int offset;                // the day shown
        int row;                   // whose end is chosen
        std::u16string_view first;  // the list's first entry
        std::u16string_view last;   // its last time, before "Close"
    };
    // Offsets count from Tuesday, so 4 is Saturday and 2 is Thursday. The first entry is half an
    // hour after the row's start, and the last is half an hour before closing: 12:30am for a
    // 1:00am closing, 11:30pm for midnight.
    const Case cases[] = {
        {0, 0, u"6:30am", u"12:30am"},  // opens at 6:00am, closes at 1:00am
        {0, 1, u"4:30pm", u"12:30am"},  // starts at 4:00pm
        {4, 0, u"6:30am", u"12:30am"},  // Saturday closes at its own time, 1:00am
        {2, 0, u"6:30am", u"11:30pm"},  // Thursday closes at midnight
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.offset) + " row " + std::to_string(c.row);
        P().GoToDay(c.offset);
        P().CellClick(3 * c.row + 2);
        ASSERT_TRUE(P().ListBox1.Visible()) << what;
        const auto items = P().ListBox1.Items();
        // At least one time, the last time and Close are needed before the entry next to the end
        // can be read.
        ASSERT_GE(items.size(), 3u) << what;
        EXPECT_EQ(items.front(), c.first) << what;
        EXPECT_EQ(items[items.size() - 2], c.last) << what;
        EXPECT_EQ(items.back(), u"Close") << what;
        // Escape closes the list without a choice, so the rows stay as they are for the next case.
        P().ListBox1.SendKeyDown(VK_ESCAPE);
    }
    // The last time offered makes a valid day that is saved.
    P().GoToDay(0);
    switchedTo_ = 0;
    // Row 0 ends at 30 minutes past midnight and row 1 takes that as its start, hence "30, 60" in
    // the file for a last shift from 12:30am to 1:00am.
    ChooseEnd(0, u"12:30am");
    EXPECT_EQ(Cell(4), "12:30am");
    EXPECT_EQ(Cell(5), "Close");
    P().SendKeyDown(VK_F3);
    EXPECT_EQ(switchedTo_, VK_F3);
    EXPECT_EQ(Key(kToday, "2c"), "30, 60");
}

// A shift that comes to start at or after the closing when the store's
// hours change after the rows were chosen ends before it starts: the day
// is refused with the overlap message until its rows are chosen again.
TEST_F(MgrScheduleTest, AShiftLeftAfterAnEarlierClosingIsAnOverlap) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    P().CloseTimeEdit.Choose(40);  // "1:00am"
    // This shift is valid at first and is saved, which gives the file a known state to compare
    // with after the refusal.
    ChooseEnd(0, u"12:30am");
    P().SendKeyDown(VK_F3);
    const std::string before = Key(kToday, "2c");
    ASSERT_EQ(before, "30, 60");
    // The closing falls from 1:00am to midnight, 1440, while the last row still starts at 12:30am,
    // which counts as 30 + 1440 = 1470 in a day that opens at 360. Changing the closing does not
    // move the row; the check on leaving catches it.
    P().CloseTimeEdit.Choose(38);  // "12:00am": the last shift now starts after closing
    switchedTo_ = 0;
    ExpectMessage(86);
    P().SendKeyDown(VK_F3);
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(switchedTo_, 0);
    EXPECT_EQ(Key(kToday, "2c"), before) << "nothing of the refused day reaches the file";
}

// ---------------------------------------------------------------------------
// Navigation

TEST_F(MgrScheduleTest, NavigationStaysWithinTodayAndThirteenDaysAfter) {
    SeedTwoManagers();
    OpenPage();
    // Going to another day runs the same check as leaving the page, so today's default names hold
    // the user here.
    ExpectMessage(87);
    P().Button3Click();
    EXPECT_EQ(Shown(), kToday) << "no day change while today has default names";
    ChooseTodaysManagers();
    // More clicks than there are days: the thirteenth reaches day 20 and the others change
    // nothing. The days in between keep their default names without a message, as that check
    // concerns today alone.
    for (int i = 0; i < 20; ++i) P().Button3Click();
    EXPECT_EQ(Shown(), 20);
    EXPECT_FALSE(P().Button3.Enabled());
    EXPECT_TRUE(P().Button2.Enabled());
    EXPECT_FALSE(P().OpenTimeEdit.Enabled());
    EXPECT_EQ(WideToUtf8(P().Label4.Caption()), "03/28/2016");
    EXPECT_EQ(S().GetCount(20), 2) << "a shown empty day holds the default rows";
    for (int i = 0; i < 20; ++i) P().Button2Click();
    EXPECT_EQ(Shown(), kToday);
    EXPECT_FALSE(P().Button2.Enabled());
    // GoToDay takes an offset from today, 0 to 13. The calls with 14 and -1 are ignored and leave
    // the shown day as it was.
    P().GoToDay(13);
    EXPECT_EQ(Shown(), 20);
    P().GoToDay(14);
    P().GoToDay(-1);
    EXPECT_EQ(Shown(), 20);
    P().ReturnTodayClick();
    EXPECT_EQ(Shown(), kToday);
    EXPECT_TRUE(P().OpenTimeEdit.Enabled());
}

// Hebrew reads from the right: the later day is to the left, its arrow
// pointing there; the earlier day to the right. The buttons do as ever.
TEST_F(MgrScheduleTest, HebrewDayButtonsPointTheWayItReads) {
    SeedTwoManagers();
    // Index 28 is the Hebrew catalogue and 0 serves as the left-to-right comparison. The page is
    // built anew for each, after the index is stored. Captions and places are swapped together, so
    // a click on either button still does the same thing.
    for (int16_t language : {0, 28}) {
        MainWindowSettings().StoreLanguageIndex(language);
        OpenPage();
        const Button& later = P().Button3;
        const Button& earlier = P().Button2;
        if (language == 28) {
            EXPECT_EQ(later.Caption(), u"<<");
            EXPECT_EQ(earlier.Caption(), u">>");
            EXPECT_LT(later.Left(), earlier.Left());
        } else {
            EXPECT_EQ(later.Caption(), u">>");
            EXPECT_EQ(earlier.Caption(), u"<<");
            EXPECT_GT(later.Left(), earlier.Left());
        }
        P().Hide();
    }
    // The stored language goes back to the first one before the fixture is taken down.
    MainWindowSettings().StoreLanguageIndex(0);
}

TEST_F(MgrScheduleTest, AKeyOnReturnToTodayActsAsItsClick) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    // Going to a later day needs a valid today, hence the names chosen before.
    P().GoToDay(3);
    EXPECT_TRUE(P().ReturnToday.Enabled());
    P().ReturnToday.SendKeyDown(VK_SPACE);
    EXPECT_EQ(Shown(), kToday);
    EXPECT_FALSE(P().ReturnToday.Enabled());
    EXPECT_TRUE(P().OpenTimeEdit.Enabled()) << "the boxes take today's state";
    // It checks the shown day first, as the click does.
    P().GoToDay(2);
    // The unknown name is written straight into the model, and ShowDay brings it into the cells.
    // Later days may keep their default names, but a name that is not on the list is refused there
    // as well, and the page stays on day 2.
    S().SetRowName(kToday + 2, 0, "Carl Gone");
    P().ShowDay();
    ExpectMessage(91);
    P().ReturnToday.SendKeyDown(VK_RETURN);
    EXPECT_EQ(Shown(), kToday + 2);
}

// ---------------------------------------------------------------------------
// Copy command

TEST_F(MgrScheduleTest, CopyIsRefusedWhileTodayHasADefaultName) {
    SeedTwoManagers();
    OpenPage();
    ExpectMessage(87);
    EXPECT_FALSE(P().CopyTodayToDay(3));
    // A count of 0 shows that the refused copy left the target day untouched, without even the
    // default rows.
    EXPECT_EQ(S().GetCount(kToday + 3), 0);
}

TEST_F(MgrScheduleTest, CopyToTheShownDayRedrawsItAndAllDaysStopsAtTheFirstRefusal) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    ChooseEnd(0, u"2:00pm");
    // The name of the forecast file belongs to the day, and the copy has to take it along with the
    // rows.
    S().SetForecastName(kToday, "KitchenPallix160315Tue.csv");
    P().GoToDay(4);  // a Saturday: closes at 1:00 next morning
    ASSERT_TRUE(P().CopyTodayToDay(4));
    // The target is the day on show, so the copy must also redraw the cells. The boxes keep
    // Saturday's closing, and the last row's Close becomes 60 and not today's number.
    EXPECT_EQ(Cell(0), "Ann Lee");
    EXPECT_EQ(Cell(2), "2:00pm");
    EXPECT_EQ(S().GetForecastName(kToday + 4), "KitchenPallix160315Tue.csv");
    EXPECT_EQ(S().GetEndMinutes(kToday + 4, 1), 60) << "its own weekday's closing time";
    EXPECT_EQ(P().CloseTimeEdit.Text(), u"01:00am");

    // "All Days" as the main window runs it: the shown day is invalid after
    // the first copies, so the copies stop there.
    S().SetManagerName(1, "");
    int copied = 0;
    for (int k = 1; k <= 13; ++k) {
        if (k == 1) ExpectMessage(91);
        if (!P().CopyTodayToDay(k)) break;
        ++copied;
    }
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(modal_.Pending(), 0u);
}

// Each day that today's schedule is copied to keeps its own store hours,
// in the schedule and in the labour file, whatever day is shown.
TEST_F(MgrScheduleTest, CopiedDaysKeepTheirOwnStoreHours) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    // Entry 37 is 300 + 37 * 30 = 1410. Today gets a closing that Friday and Saturday do not
    // share, so a copied number would show up in the checks.
    P().CloseTimeEdit.Choose(37);  // "11:30pm"
    ASSERT_EQ(S().GetTodayClose(), 1410);
    S().StoreHours[5].CloseTime = 120;  // Friday closes at 2:00am
    // Being closed does not blank the day: its copied rows still run from 600 to 1320, which the
    // loop below checks for both Saturdays in the range.
    S().StoreHours[6] = {600, 1320, 1, 630, 0};  // Saturday: closed all day, its hours kept
    for (int k = 1; k <= 13; ++k) ASSERT_TRUE(P().CopyTodayToDay(k)) << k;  // "All Days"
    P().SendKeyDown(VK_F3);
    ASSERT_EQ(switchedTo_, VK_F3);
    for (int k = 1; k <= 13; ++k) {
        const int day = kToday + k;
        // The expected hours are looked up by each day's own weekday. The end of the first shift
        // is a plain time, 960, and is the same everywhere; only Open and Close differ from day to
        // day.
        const StoreHoursDay& hours = S().StoreHours[static_cast<std::size_t>(S().WeekdayOfDay(day))];
        EXPECT_EQ(S().GetStartMinutes(day, 0), hours.OpenTime) << k;
        EXPECT_EQ(S().GetEndMinutes(day, 1), hours.CloseTime) << k;
        EXPECT_EQ(Key(day, "1c"), std::to_string(hours.OpenTime) + ", 960") << k;
        EXPECT_EQ(Key(day, "2c"), "960, " + std::to_string(hours.CloseTime)) << k;
    }
    EXPECT_EQ(Key(kToday + 3, "2c"), "960, 120") << "Friday";
    EXPECT_EQ(Key(kToday + 4, "1c"), "600, 960") << "Saturday";
    EXPECT_EQ(Key(kToday, "2c"), "960, 1410") << "today";
}

// ---------------------------------------------------------------------------
// Mends

TEST_F(MgrScheduleTest, CutNameIsStoredWhole) {
    // The two long names differ only near their end, which is the part lost when a name is cut for
    // the cell. Storing must therefore go by the whole name behind the cell, or the second manager
    // could turn into the first.
    SeedNames({"Christopher Bartholomew-Wellington", "Christopher Bartholomew-Wellingford", "Ann Lee"});
    OpenPage();
    ChooseName(0, "Christopher Bartholomew-Wellingford");
    ChooseName(1, "Ann Lee");
    EXPECT_NE(Cell(0).find("..."), std::string::npos) << "the name is shown cut: " << Cell(0);
    P().StoreGridEdits();
    EXPECT_EQ(S().GetRowName(kToday, 0), "Christopher Bartholomew-Wellingford");
    // Showing and storing once more proves that the round trip does not write the cut text, dots
    // included, into the schedule. The check at the end would refuse such a name as unknown.
    P().ShowDay();
    P().StoreGridEdits();
    EXPECT_EQ(S().GetRowName(kToday, 0), "Christopher Bartholomew-Wellingford");
    EXPECT_EQ(P().ValidateSchedule(), 0);
}

TEST_F(MgrScheduleTest, EditsPastMidnightStayOnTheShownDay) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    P().GoToDay(1);
    // The clock moves to Wednesday while the day numbers stay: kToday is still Tuesday the 15th.
    // An edit that worked out its day from the clock would land one day too late, on kToday + 2.
    clock_.Set(LocalAt(2016, 3, 16, 0, 30));  // the program runs on past midnight
    ChooseName(0, "Bob Stone");
    P().StoreGridEdits();
    EXPECT_EQ(S().GetRowName(kToday + 1, 0), "Bob Stone");
    EXPECT_EQ(S().GetRowName(kToday + 2, 0), "") << "the next day is not overwritten";
    P().ReturnTodayClick();
    EXPECT_EQ(Shown(), kToday);
    EXPECT_EQ(WideToUtf8(P().Label4.Caption()), "03/15/2016") << "each day shows its own date";
    EXPECT_EQ(WideToUtf8(P().Label5.Caption()), WideToUtf8(CurrentLang().DayName(2)));
    ChooseName(1, "Ann Lee");
    P().StoreGridEdits();
    EXPECT_EQ(S().GetRowName(kToday, 1), "Ann Lee");
    // The store hours of the coming days follow their own weekdays.
    S().StoreHours[3].OpenTime = 480;  // Wednesday
    // Wednesday and Thursday get different openings so that a slip shows: kToday + 1 must take
    // Wednesday's 480, whereas counting weekdays from the clock would give it Thursday's 540.
    S().StoreHours[4].OpenTime = 540;  // Thursday
    P().ShowDay();
    EXPECT_EQ(S().GetStartMinutes(kToday + 1, 0), 480);
}

TEST_F(MgrScheduleTest, NamesAreCutShorterOnceTheListScrolls) {
    SeedTwoManagers();
    OpenPage();
    // The name grows letter by letter until FitName changes it, which finds the width limit
    // without knowing the font. The second argument is the number of names in the list.
    std::u16string name = u"W";
    while (P().FitName(name, 4) == name) name += u"w";
    // The first name too wide for the column is cut with "..."; one letter less fits.
    const std::u16string cut = P().FitName(name, 4);
    EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
    EXPECT_LT(cut.size(), name.size() + 3);
    // This name lies less than one letter's width under the limit, so the 15 pixels lost once the
    // list scrolls are enough to have it cut.
    const std::u16string shorter = name.substr(0, name.size() - 1);
    EXPECT_EQ(P().FitName(shorter, 4), shorter);
    // From 7 names on the limit is 15 pixels less.
    EXPECT_NE(P().FitName(shorter, 7), shorter);
    EXPECT_LE(P().FitName(name, 7).size(), cut.size());
}

TEST_F(MgrScheduleTest, ClockChangeShowsTheStoredLabelsInTheNewForm) {
    SeedTwoManagers();
    OpenPage();
    ChooseTodaysManagers();
    P().CloseTimeEdit.Choose(40);  // "1:00am": the last shift starts before closing
    ChooseEnd(0, u"12:30am");
    P().StoreGridEdits();
    MainWindowSettings().SetTimeFormat(false);
    // Filling the lists anew replaces the entries. The full list starts at 5:00, whatever row was
    // chosen last.
    P().FillTimeLists(false);
    EXPECT_EQ(P().ListBox1.Item(0), u"5:00");
    P().FormShow();
    EXPECT_EQ(Cell(2), "0:30");
    EXPECT_EQ(Cell(4), "0:30");
    // 24 hours of two entries each. A refill that added to the old entries would give 96.
    EXPECT_EQ(P().OpenTimeEdit.Count(), 48);
    EXPECT_EQ(P().OpenTimeEdit.Text(), u"06:00");
    MainWindowSettings().SetTimeFormat(true);
    P().FormShow();
    EXPECT_EQ(Cell(2), "12:30am");
    EXPECT_EQ(P().ValidateSchedule(), 0);
}

TEST_F(MgrScheduleTest, HelpButtonShowsTheSchedulePage) {
    SeedTwoManagers();
    OpenPage();
    std::u16string title;
    // The page hands over a lookup instead of ready text; asking it for entry 0 gives the title,
    // which has to be the one of the schedule's own help.
    P().showHelp = [&title](const HelpLookup& lookup) { title = lookup(0); };
    P().HelpNow.Click();
    EXPECT_EQ(title, CurrentLang().HelpSchedule(0));
    EXPECT_FALSE(title.empty());
}

// ---------------------------------------------------------------------------
// Store hours dialog

class StoreHoursTest : public MgrScheduleTest {
protected:
    // The page comes first because the dialog is given a pointer to it. Today's names are chosen
    // so that tests may go to other days without being refused.
    void SetUp() override {
        MgrScheduleTest::SetUp();
        SeedTwoManagers();
        OpenPage();
        ChooseTodaysManagers();
        dialog_ = std::make_unique<TEdOpenCloseTimes>();
        dialog_->schedulePage = page_.get();
        dialog_->returnToPage = [this] { ++returned_; };
    }
    void TearDown() override {
        // The dialog goes before the page, since it holds a plain pointer to it.
        dialog_.reset();
        MgrScheduleTest::TearDown();
    }
    TEdOpenCloseTimes& D() { return *dialog_; }
    // Position of a time in Monday's opening list, used for the other boxes too, as they list the
    // same times. A text that is not there gives the list's length, one past the last entry.
    int Entry(std::u16string_view text) {
        const auto items = D().MondayOpen.Items();
        return static_cast<int>(std::find(items.begin(), items.end(), text) - items.begin());
    }

    std::unique_ptr<TEdOpenCloseTimes> dialog_;
    // Counts how often the dialog has asked to go back to the page.
    int returned_ = 0;
};

TEST_F(StoreHoursTest, ChosenTimesAndTheirTexts) {
    D().Show();
    EXPECT_EQ(D().MondayOpen.Count(), 48);
    EXPECT_EQ(D().MondayOpen.Text(), u"06:00am");
    EXPECT_EQ(D().SundayOpen.Text(), u"07:00am");
    EXPECT_EQ(D().FridayClose.Text(), u"01:00am");
    // The dialog edits its own copy of the hours, indexed by weekday from Sunday at 0. Midnight is
    // stored as 1440 with this clock and as 0 with the 24-hour one further down.
    D().MondayClose.Choose(Entry(u"12:00am"));
    EXPECT_EQ(D().Hours[1].CloseTime, 1440);
    D().MondayOpen.Choose(0);
    EXPECT_EQ(D().Hours[1].OpenTime, 300);
    D().MondayOpen.OnExit();
    EXPECT_EQ(D().MondayOpen.Text(), u"05:00am");
    D().WedDPTime.Choose(Entry(u"11:00am"));
    EXPECT_EQ(D().Hours[3].DPChangeTime, 660);
    // Typed text goes on leaving, in every one of the 21 boxes.
    for (int wd = 0; wd < 7; ++wd)
        for (ComboBox* box : {&D().OpenBox(wd), &D().CloseBox(wd), &D().DPTimeBox(wd)}) {
            const std::u16string stored = box->Text();
            box->SetText(u"7:13");
            box->OnExit();
            EXPECT_EQ(box->Text(), stored) << wd;
        }
    D().Hide();
    MainWindowSettings().SetTimeFormat(false);
    // Each showing loads the hours from the schedule again, so the 5:00am chosen above but never
    // saved is gone and Monday reads 6:00 once more.
    D().Show();
    EXPECT_EQ(D().MondayOpen.Item(38), u"0:00");
    D().TuesdayClose.Choose(38);
    EXPECT_EQ(D().Hours[2].CloseTime, 0);
    EXPECT_EQ(D().MondayOpen.Text(), u"06:00") << "Exit dropped nothing stored; nothing was saved";
}

// Typed text confirmed with Enter is still no entry chosen from the list.
TEST_F(StoreHoursTest, TypedTextWithEnterIsNoChoice) {
    D().Show();
    // By default an editable QComboBox adds typed text to its list when Enter is pressed. The key
    // is sent straight to the inner line edit to take that path, and the count of 48 afterwards
    // shows that nothing was added.
    auto typeAndEnter = [](ComboBox& box, const QString& text) {
        QLineEdit* line = static_cast<QComboBox*>(box.Widget())->lineEdit();
        ASSERT_NE(line, nullptr);
        line->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &enter);
    };
    for (int wd = 0; wd < 7; ++wd)
        for (ComboBox* box : {&D().OpenBox(wd), &D().CloseBox(wd), &D().DPTimeBox(wd)}) {
            const auto before = D().Hours[static_cast<std::size_t>(wd)];
            const std::u16string stored = box->Text();
            typeAndEnter(*box, u"9:99"_qs);
            box->OnExit();
            EXPECT_EQ(box->Text(), stored) << wd;
            EXPECT_EQ(box->Count(), 48) << "typed text became a list entry";
            const auto& after = D().Hours[static_cast<std::size_t>(wd)];
            EXPECT_EQ(after.OpenTime, before.OpenTime) << wd;
            EXPECT_EQ(after.CloseTime, before.CloseTime) << wd;
            EXPECT_EQ(after.DPChangeTime, before.DPChangeTime) << wd;
        }
    D().Exit.Click();
    // The boxes on the page itself are put to the same test, with today's opening in the model as
    // the witness.
    const int16_t open = S().GetTodayOpen();
    typeAndEnter(P().OpenTimeEdit, u"2:22"_qs);
    P().OpenTimeEdit.OnExit();
    EXPECT_EQ(S().GetTodayOpen(), open);
    EXPECT_EQ(P().OpenTimeEdit.Count(), 48);
}

TEST_F(StoreHoursTest, ExitChangesNothing) {
    const std::string before = ReadAll(LaborPath());
    // A copy, not a reference, so that the comparison below is with the hours as they were before
    // the dialog opened.
    const auto hours = S().StoreHours;
    D().Show();
    D().MondayOpen.Choose(0);
    // Closing Monday switches off its boxes in the dialog. After Exit and a new showing they have
    // to be on again, which shows that the state of the controls is reloaded along with the
    // values.
    D().CheckBox1.Click();
    D().MonDPSelect.Click();
    D().Exit.Click();
    EXPECT_EQ(returned_, 1);
    EXPECT_EQ(ReadAll(LaborPath()), before);
    EXPECT_EQ(S().StoreHours[1].OpenTime, hours[1].OpenTime);
    EXPECT_EQ(S().StoreHours[1].StoreClosed, 0);
    D().Show();
    EXPECT_EQ(D().MondayOpen.Text(), u"06:00am");
    EXPECT_FALSE(D().CheckBox1.Checked());
    EXPECT_TRUE(D().MondayOpen.Enabled());
}

// Every opening starts with the keyboard on the first box that can be
// changed, not on the button pressed last time; Escape leaves as Exit does.
TEST_F(StoreHoursTest, EachOpeningStartsOnTheFirstBoxAndEscapeIsExit) {
    const auto keyboardIn = [](const Control& control) { return test::HasKeyboard(control.Widget()); };
    const std::string before = ReadAll(LaborPath());
    D().Show();
    // Qt gives the keyboard to a widget only within the active window, and the offscreen platform
    // has no user to click it, so the test activates the window itself after each showing.
    QApplication::setActiveWindow(D().Window());
    EXPECT_TRUE(keyboardIn(D().MondayOpen));
    D().MondayOpen.Choose(0);
    // Escape is pressed with the focus on Save and a change waiting. The unchanged file shows that
    // it neither pressed the button nor kept the change.
    D().Save.SetFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    EXPECT_FALSE(D().Visible());
    EXPECT_EQ(returned_, 1);
    EXPECT_EQ(ReadAll(LaborPath()), before);

    D().Show();
    QApplication::setActiveWindow(D().Window());
    EXPECT_TRUE(keyboardIn(D().MondayOpen)) << "not on Save, pressed last";
    // Monday is closed and saved, so the next showing finds Monday's boxes switched off and has to
    // move on to Tuesday.
    D().CheckBox1.Click();  // Monday closed all day
    D().Save.Click();
    D().Show();
    QApplication::setActiveWindow(D().Window());
    EXPECT_TRUE(keyboardIn(D().TuesdayOpen)) << "Monday is closed";
}

// Closing a day switches off its four controls and leaves the other days alone. The times stay in
// the boxes and are saved with the flag, 360 for Tuesday's opening, so they are back when the day
// is opened again.
TEST_F(StoreHoursTest, ClosedAllDayDisablesTheRowAndKeepsItsValues) {
    D().Show();
    D().CheckBox2.Click();  // Tuesday
    EXPECT_FALSE(D().TuesdayOpen.Enabled());
    EXPECT_FALSE(D().TuesdayClose.Enabled());
    EXPECT_FALSE(D().TueDPTime.Enabled());
    EXPECT_FALSE(D().TueDPSelect.Enabled());
    EXPECT_TRUE(D().MondayOpen.Enabled());
    EXPECT_EQ(D().TuesdayOpen.Text(), u"06:00am");
    D().SatDPSelect.Click();
    D().Save.Click();
    EXPECT_EQ(S().StoreHours[2].StoreClosed, 1);
    EXPECT_EQ(S().StoreHours[2].OpenTime, 360);
    EXPECT_EQ(S().StoreHours[6].DPChangeChecked, 1);
    EXPECT_EQ(IniFile(LaborPath()).ReadString("StoreClosed", "Tuesday", ""), "1");
    EXPECT_EQ(IniFile(LaborPath()).ReadString("DPChangeChecked", "Saturday", ""), "1");
    D().Show();
    EXPECT_TRUE(D().CheckBox2.Checked());
    EXPECT_FALSE(D().TuesdayOpen.Enabled()) << "a closed day loads disabled";
}

TEST_F(StoreHoursTest, SaveCarriesTheHoursIntoTheComingDays) {
    P().GoToDay(1);  // Wednesday, shown with its default rows (Count 2)
    // Two kinds of day are prepared, one with its default rows and one with a count of 0. Saving
    // sets the start of row 0 and the end of the last row; with no rows counted, that end goes to
    // row 1, the second of the usual two.
    S().SetCount(kToday + 2, 0);  // Thursday: nothing entered
    D().Show();
    D().WednesdayOpen.Choose(Entry(u"8:00am"));
    D().WednesdayClose.Choose(Entry(u"11:00pm"));
    D().ThursdayClose.Choose(Entry(u"10:00pm"));
    // Today is a Tuesday as well. The new opening goes to the Tuesday a week later, while today
    // keeps its own 360, which is changed on the page and not here.
    D().TuesdayOpen.Choose(Entry(u"9:00am"));
    D().Save.Click();
    EXPECT_EQ(returned_, 1);
    EXPECT_EQ(S().GetStartMinutes(kToday + 1, 0), 480);
    EXPECT_EQ(S().GetEndMinutes(kToday + 1, 1), 1380);
    EXPECT_EQ(S().GetEndMinutes(kToday + 2, 1), 1320) << "row 1 when Count is 0";
    EXPECT_EQ(S().GetStartMinutes(kToday + 7, 0), 540) << "next Tuesday";
    EXPECT_EQ(S().GetTodayOpen(), 360) << "today stays";
    EXPECT_EQ(IniFile(LaborPath()).ReadString("Open Times", "Wednesday", ""), "480");
    EXPECT_EQ(IniFile(LaborPath()).ReadString("Close Times", "Thursday", ""), "1320");
    EXPECT_EQ(P().OpenTimeEdit.Text(), u"08:00am") << "the page shows a later day";
    EXPECT_EQ(P().CloseTimeEdit.Text(), u"11:00pm");

    P().ReturnTodayClick();
    // The same save with today on show: the boxes hold today's own hours and must not take over
    // the weekday's new 10:00am.
    D().Show();
    D().TuesdayOpen.Choose(Entry(u"10:00am"));
    D().Save.Click();
    EXPECT_EQ(P().OpenTimeEdit.Text(), u"06:00am") << "today's boxes stay";
}

TEST_F(StoreHoursTest, SavePastMidnightGivesEachDayItsOwnWeekdaysHours) {
    clock_.Set(LocalAt(2016, 3, 16, 0, 30));  // Wednesday by the clock; day 8 is still Wednesday
    D().Show();
    // The two openings differ, 480 and 600, so a save that counted weekdays from the clock would
    // give kToday + 1 Thursday's hours and be found out.
    D().WednesdayOpen.Choose(Entry(u"8:00am"));
    D().ThursdayOpen.Choose(Entry(u"10:00am"));
    D().Save.Click();
    EXPECT_EQ(S().GetStartMinutes(kToday + 1, 0), 480);
    EXPECT_EQ(S().GetStartMinutes(kToday + 2, 0), 600);
}

TEST_F(StoreHoursTest, FailedSaveIsReportedAndTheFileStays) {
    const std::string before = ReadAll(LaborPath());
    MakeReadOnly();
    D().Show();
    D().MondayOpen.Choose(0);
    // The model takes the new hours before the write is tried, so after the failure memory and
    // file differ: 300 here, the old contents on disk.
    ExpectWriteFailure();
    D().Save.Click();
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(ReadAll(LaborPath()), before);
    EXPECT_EQ(S().StoreHours[1].OpenTime, 300) << "the hours stay in the schedule";
}

}  // namespace
}  // namespace pallix
