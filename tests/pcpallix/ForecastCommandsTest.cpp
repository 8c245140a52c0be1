// The main window's forecast commands: the first-paint scan, the Recall,
// Remove and Save As boxes, their lists and dispatch, the naming dialog.

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "forecast/ForecastFile.h"
#include "pcpallix/InstallationPassword.h"
#include "pcpallix/TNameForecastDlg.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "tests/pcpallix/MainWindowTestSupport.h"

namespace pallix::test {
namespace {

namespace fs = std::filesystem;

// Drives the main window's click handlers directly on small files in a test POS folder, then
// compares the list entries, the boxes' visibility and the files left on disk. The fixture joins
// the window's hooks to its real methods and keeps the folder in three places that must agree: the
// settings file, the model and out_. Dialogs are answered from a script, so an Expect() has to be
// queued before the call that opens its box. Window paths are compared as Windows text, while disk
// checks go through out_. One open box blocks the other commands, so a test closes it before it
// opens the next.
const std::u16string kSeparator(28, u'_');

// Makes the parent folders first, so a test can write into a subfolder it has not created. The
// stream is a temporary and closes at the end of the statement, so the file is complete before the
// window reads it. An existing file is replaced.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A missing file yields a marker text instead of an empty string. A comparison then fails visibly,
// and an empty file can still be told from one that is gone.
std::string Read(const fs::path& p) {
    std::string bytes;
    return ReadFileBytes(p, bytes) ? bytes : std::string("<unreadable>");
}

// A forecast the model accepts.
std::string ForecastText() {
    // Day parts and products may be few, but the half-hour block has 48 lines, one for each half
    // hour of a day. They all carry the same label and the same value of 100.
    std::string halfHours;
    for (int i = 0; i < 48; ++i) halfHours += "05:00 AM to 05:30 AM,100\r\n";
    return "Report: 1,\r\nProduct Mix,\r\nRest No: 5,\r\nDay Used,\r\nDate: ,\r\nDay Part 1,\r\n"
           "Burger,40,BUR0,0,0,0,0\r\nDay Part 2,\r\nBurger,40,BUR0,0,0,0,0\r\n"
           "Change Over time,10:30AM\r\n" + halfHours;
}

// Returns a copy, so a test can hold a list's contents and compare them after the box has filled
// the list again.
std::vector<std::u16string> Items(const ListBox& box) { return box.Items(); }

// Takes the whole text and stops at the first match. With no match it gives -1, which Pick() turns
// into a test failure before a handler runs.
int IndexOf(const ListBox& box, std::u16string_view item) {
    for (int i = 0; i < box.Count(); ++i)
        if (box.Item(i) == item) return i;
    return -1;
}

// Adds the POS folder, a settable clock and the password step to the window, model and dialog
// script that come from MainWindowTest.
class ForecastCommandsTest : public MainWindowTest {
protected:
    // The base set-up runs before main_ and Forecast() are touched. Without the three hooks,
    // Start() would not reach the window's own scan and folder check. Each test begins with C:\out
    // as its POS folder.
    void SetUp() override {
        MainWindowTest::SetUp();
        main_->hooks.scanForecastFiles = [this] { main_->ScanForecastFiles(); };
        main_->hooks.checkForSpecialDay = [this] { main_->CheckForSpecialDay(); };
        main_->hooks.closeForecastBoxes = [this] { main_->CloseForecastBoxes(); };
        UsePosFolder("C:\\out");
    }
    void TearDown() override {
        // The clock in use is a member of this fixture, so the global pointer must be dropped
        // before the fixture is destroyed.
        SetClock(nullptr);
        MainWindowTest::TearDown();
    }
    // The POS file folder in the settings file and in the model.
    void UsePosFolder(const std::string& windowsPath) {
        IniFile(Ini()).WriteString("POS File Directory", "Path", windowsPath);
        Forecast().SetPosFileDirectory(windowsPath);
        // The window keeps the Windows text, and out_ is the path under which the test itself can
        // reach the same folder. A test that changes the folder must call this method again, or
        // out_ still points at the earlier one.
        out_ = FromWindowsPath(windowsPath);
        fs::create_directories(out_);
    }
    // Stores the password and passes the gate once with the same text, so folders picked later in
    // the test need no scripted password box. A failed ASSERT leaves only this helper; the calling
    // test goes on.
    void Unlock() {
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
        modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
        ASSERT_TRUE(password_.Gate());
    }
    // Double-click on an entry of a list.
    static void Pick(ListBox& box, std::u16string_view item, const std::function<void()>& handler) {
        const int index = IndexOf(box, item);
        ASSERT_GE(index, 0) << std::string(item.begin(), item.end());
        // The handlers take no argument and read the selected entry, so the selection has to be
        // set first. The caller's handler decides whether this stands for a double-click or for
        // the box's button.
        box.SetItemIndex(index);
        handler();
    }
    // Fixes the date at noon, well away from midnight, so the day stays the same through the test.
    // Tests whose result depends on the current date call this before they use the window.
    void Today(int year, int month, int day) {
        LocalTime t;
        t.year = year;
        t.month = month;
        t.day = day;
        t.hour = 12;
        clock_.Set(FromLocal(t));
        SetClock(&clock_);
    }

    fs::path out_;
    FixedClock clock_{TimePoint{}};
};

// --- the first-paint scan ------------------------------------------------------

TEST_F(ForecastCommandsTest, ScanKeepsTheNewest31AndBacksUpTheRest) {
    Today(2016, 3, 1);
    std::vector<std::string> names;
    for (int i = 0; i < 35; ++i) {
        // Steps of 24 hours from noon on 1 January 2016: i = 0 is 1 January, i = 31 is 1 February
        // and i = 34 is 4 February. Starting at noon, a clock change of an hour could not move a
        // step to another date.
        const LocalTime d = ToLocal(FromLocal(LocalTime{2016, 1, 1, 12}) + std::chrono::hours(24 * i));
        names.push_back(DailyForecastName(d.year, d.month, d.day));
        Write(out_ / names.back(), "forecast " + std::to_string(i));
    }
    // An old backup of the oldest is replaced by it.
    Write(out_ / "KitchenPallix160101Fri.bak", "older backup");
    // Three names that start like a daily forecast but hold no valid date: letters for the month,
    // month 13 with day 40, and no digits at all. The scan has to delete them, and they must not
    // count towards the 31.
    for (const char* bad : {"KitchenPallix16AB12Thu.csv", "KitchenPallix161340Thu.csv", "KitchenPallix.csv"})
        Write(out_ / bad, "x");
    // Neither of these is a daily forecast, so the scan must leave both where they are.
    Write(out_ / "KitchenPallixSampleData.csv", "sample");
    Write(out_ / "Other.csv", "other");

    main_->ScanForecastFiles();
    for (int i = 0; i < 35; ++i) {
        const fs::path csv = out_ / names[static_cast<std::size_t>(i)];
        // 35 files less the 31 kept leaves 4, so i = 0 to 3 (1 to 4 January) become backups and i
        // = 4 to 34 stay as they were.
        EXPECT_EQ(FileExists(csv), i >= 4) << csv;
        EXPECT_EQ(FileExists(ForecastBackupPath(csv)), i < 4) << csv;
    }
    // The content tells the two apart: "older backup" here would mean that the rename had not
    // replaced the backup already there.
    EXPECT_EQ(Read(out_ / "KitchenPallix160101Fri.bak"), "forecast 0");
    for (const char* bad : {"KitchenPallix16AB12Thu.csv", "KitchenPallix161340Thu.csv", "KitchenPallix.csv"})
        EXPECT_FALSE(fs::exists(out_ / bad)) << bad;
    EXPECT_TRUE(FileExists(out_ / "KitchenPallixSampleData.csv"));
    EXPECT_TRUE(FileExists(out_ / "Other.csv"));

    // A forecast older than all 31 kept ones becomes a backup itself.
    Write(out_ / "KitchenPallix151231Thu.csv", "late");
    // This file is written last but carries the oldest date, 31 December 2015. It makes 32
    // forecasts, one too many.
    main_->ScanForecastFiles();
    EXPECT_FALSE(fs::exists(out_ / "KitchenPallix151231Thu.csv"));
    EXPECT_EQ(Read(out_ / "KitchenPallix151231Thu.bak"), "late");
    // names[4], 5 January, is the oldest of the 31 kept by the first scan. It would be the one to
    // go if the scan judged by the time of writing instead of the date in the name.
    EXPECT_TRUE(FileExists(out_ / names[4]));
}

TEST_F(ForecastCommandsTest, ScanNeverDeletesAForecastWhoseBackupCannotBeMade) {
    Today(2016, 3, 1);
    for (int day = 1; day <= 31; ++day) Write(out_ / DailyForecastName(2016, 1, day), "jan");
    // With the 31 days of January this is the 32nd forecast and the oldest, so it is the one the
    // scan tries to back up.
    const std::string oldest = DailyForecastName(2015, 12, 31);
    Write(out_ / oldest, "dec");
    // The backup's place is taken by a folder: the rename fails.
    fs::create_directories(ForecastBackupPath(out_ / oldest) / "x");
    // Since the rename fails, the forecast must keep its name and its content, and the failure
    // must not cost any of the 31 others.
    main_->ScanForecastFiles();
    EXPECT_EQ(Read(out_ / oldest), "dec");
    for (int day = 1; day <= 31; ++day) EXPECT_TRUE(FileExists(out_ / DailyForecastName(2016, 1, day)));
}

TEST_F(ForecastCommandsTest, FirstPaintCreatesSpecialDaysAndScans) {
    // A badly dated file serves as a trace: it disappears only if the scan has run.
    Write(out_ / "KitchenPallix16AB12Thu.csv", "x");
    // Nothing here calls the scan or the folder check directly. Both have to come from the first
    // paint, through the hooks set in SetUp().
    Start();
    EXPECT_TRUE(main_->FirstPaintDone());
    EXPECT_TRUE(FolderExists(out_ / "Special Days"));
    EXPECT_FALSE(fs::exists(out_ / "KitchenPallix16AB12Thu.csv"));
    EXPECT_TRUE(main_->ForecastRecall.Enabled());
    EXPECT_TRUE(main_->ForecastSaveAs.Enabled());
    EXPECT_TRUE(main_->ForecastDelete.Enabled());
    // The catalogue's captions reach the boxes' controls by name.
    EXPECT_TRUE(main_->SetMainCaption("ForecastSelect", u"Abrufen"));
    // The control is looked up by its catalogue name, box and label joined by a dot, which differs
    // from the C++ member SaveAsYearLabel. An unknown name gives false and changes nothing that is
    // checked here.
    EXPECT_TRUE(main_->SetMainCaption("SaveAsBox.Label5", u"Jahr"));
    EXPECT_EQ(main_->ForecastSelect.Caption(), u"Abrufen");
    EXPECT_EQ(main_->SaveAsYearLabel.Caption(), u"Jahr");
    EXPECT_FALSE(main_->SetMainCaption("NoSuchControl", u"x"));
}

// --- the lists ---------------------------------------------------------------------

TEST_F(ForecastCommandsTest, RecallListShowsFoldersSeparatorAndNewestFirst) {
    // "Misc" is there to be left out: the list takes the restaurant folders and the two named
    // ones, not every folder it finds.
    for (const char* folder : {"R0001234", "R0005678", "Special Days", "New Products Found", "Misc"})
        fs::create_directories(out_ / folder);
    // Only the first three belong in the Recall list. The backup, the two other names and the
    // forecast without a weekday (160104) must be missing from it.
    for (const char* file : {"KitchenPallix160101Fri.csv", "KitchenPallix160103Sun.csv", "KitchenPallix160102Sat.csv",
                             "KitchenPallix160102Sat.bak", "Other.csv", "YRQDump.csv", "KitchenPallix160104.csv"})
        Write(out_ / file, "x");

    main_->ForecastRecallClick();
    EXPECT_TRUE(main_->ForecastBoxOpen());
    EXPECT_TRUE(main_->ForecastSelectBox.Visible());
    // Restaurant folders come first, highest number on top, then the two named folders, the
    // separator and the forecasts by falling date.
    EXPECT_EQ(Items(main_->FileListBox1),
              (std::vector<std::u16string>{u"R0005678", u"R0001234", u"Special Days", u"New Products Found", kSeparator,
                                           u"KitchenPallix160103Sun.csv", u"KitchenPallix160102Sat.csv",
                                           u"KitchenPallix160101Fri.csv"}));
    // While a box is open the other commands do nothing.
    main_->ForecastDeleteClick();
    main_->ForecastSaveAsClick();
    EXPECT_FALSE(main_->DeleteForecastBox.Visible());
    EXPECT_FALSE(main_->SaveAsBox.Visible());
    // The separator does nothing.
    Pick(main_->FileListBox1, kSeparator, [this] { main_->ForecastSelectDblClk(); });
    EXPECT_EQ(main_->FileListBox1.Count(), 8);
    // Cancel must also clear the open-box state, or the Remove command below would be ignored like
    // the two clicks above.
    main_->ForecastCancelClk();
    EXPECT_FALSE(main_->ForecastBoxOpen());
    EXPECT_FALSE(main_->ForecastSelectBox.Visible());

    // The Remove list shows every ".csv" but the dump file.
    main_->ForecastDeleteClick();
    // The file names run in falling order, so "Other.csv" stands above the "KitchenPallix" names
    // and 160104 above 160103. The backup stays out because it is no ".csv".
    EXPECT_EQ(Items(main_->FileListBox2),
              (std::vector<std::u16string>{u"R0005678", u"R0001234", u"Special Days", u"New Products Found", kSeparator,
                                           u"Other.csv", u"KitchenPallix160104.csv", u"KitchenPallix160103Sun.csv",
                                           u"KitchenPallix160102Sat.csv", u"KitchenPallix160101Fri.csv"}));
}

TEST_F(ForecastCommandsTest, NoFoldersNoSeparator) {
    // SetUp() creates the POS folder alone, without "Special Days", so the list has no folder
    // entry and its first line is the forecast.
    Write(out_ / "KitchenPallix160101Fri.csv", "x");
    main_->ForecastRecallClick();
    EXPECT_EQ(Items(main_->FileListBox1), (std::vector<std::u16string>{u"KitchenPallix160101Fri.csv"}));
}

TEST_F(ForecastCommandsTest, EnteringAFolderAsksThePassword) {
    // The password is stored but the gate is not passed, unlike in Unlock(), so the first folder
    // picked has to ask for it.
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    Write(out_ / "Special Days" / "KP_Holiday161225Sun.csv", "x");
    Write(out_ / "Special Days" / "KP_Easter160327Sun.csv", "x");
    Write(out_ / "Special Days" / "KitchenPallix160101Fri.csv", "x");
    Write(out_ / "R0001234" / "KitchenPallix160101Fri.csv", "x");
    Write(out_ / "R0001234" / "KP_Other160101Fri.csv", "x");
    Write(out_ / "KitchenPallix160101Fri.csv", "x");
    main_->ForecastRecallClick();
    const std::vector<std::u16string> opened = Items(main_->FileListBox1);

    // A cancelled password leaves the box open with the list exactly as it was, so the user can
    // still choose a forecast from the home folder.
    modal_->Expect(ModalKind::Password, u"", IDCANCEL);
    Pick(main_->FileListBox1, u"Special Days", [this] { main_->ForecastSelectDblClk(); });
    EXPECT_EQ(Items(main_->FileListBox1), opened);
    EXPECT_TRUE(main_->ForecastSelectBox.Visible());

    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    Pick(main_->FileListBox1, u"Special Days", [this] { main_->ForecastSelectDblClk(); });
    EXPECT_EQ(main_->SelectedForecastPath, "C:\\out\\Special Days");
    // "Special Days" shows the "KP_" names and drops the daily forecast. The restaurant folder
    // below does the reverse, so the folder decides which names are listed.
    EXPECT_EQ(Items(main_->FileListBox1),
              (std::vector<std::u16string>{u"Back", u"KP_Holiday161225Sun.csv", u"KP_Easter160327Sun.csv"}));

    // Back lists the folders again, without the separator; the password holds.
    Pick(main_->FileListBox1, u"Back", [this] { main_->ForecastSelectDblClk(); });
    EXPECT_EQ(Items(main_->FileListBox1),
              (std::vector<std::u16string>{u"R0001234", u"Special Days", u"KitchenPallix160101Fri.csv"}));
    // The Select button enters a folder as the double-click does. No password box is scripted for
    // it, since the gate was passed above.
    Pick(main_->FileListBox1, u"R0001234", [this] { main_->SelectForcastClick(); });
    EXPECT_EQ(Items(main_->FileListBox1), (std::vector<std::u16string>{u"Back", u"KitchenPallix160101Fri.csv"}));
    // Zero means that both scripted password boxes were really shown.
    EXPECT_EQ(modal_->Pending(), 0u);
}

TEST_F(ForecastCommandsTest, NewProductsOfEachRestaurantAreOffered) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    Write(out_ / "New Products Found" / "R0000001" / "KitchenPallix160513Fri.csv", "x");
    Write(out_ / "New Products Found" / "R0000002" / "KitchenPallix160513Fri.csv", "x");
    main_->ForecastRecallClick();
    // The restaurants' folders are listed with their parent's name in front and above the parent
    // itself. The separator follows the folders even when no forecast comes after it.
    EXPECT_EQ(Items(main_->FileListBox1),
              (std::vector<std::u16string>{u"New Products Found\\R0000002", u"New Products Found\\R0000001",
                                           u"New Products Found", kSeparator}));
    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    Pick(main_->FileListBox1, u"New Products Found\\R0000002", [this] { main_->ForecastSelectDblClk(); });
    // The entry holds two folder levels, and both must reach the selected path.
    EXPECT_EQ(main_->SelectedForecastPath, "C:\\out\\New Products Found\\R0000002");
    EXPECT_EQ(Items(main_->FileListBox1), (std::vector<std::u16string>{u"Back", u"KitchenPallix160513Fri.csv"}));
    EXPECT_EQ(modal_->Pending(), 0u);
}

// --- dispatch on the entry ----------------------------------------------------

TEST_F(ForecastCommandsTest, RecallDispatchesOnTheEntryNotItsText) {
    // Each name holds text that also marks a special entry: "Backyard" and "Backup" contain
    // "Back", and the run of underscores looks like part of the separator. A search within the
    // text would go back or do nothing instead of recalling the file.
    struct Case {
        const char* posFolder;
        const char* subFolder;  // "" for the home folder
        const char* file;
    };
    const Case cases[] = {
        {"C:\\out", "Special Days", "KP_Backyard160704Mon.csv"},
        {"C:\\out", "Special Days", "KP_Team_____________Party160704Mon.csv"},  // 13 underscores
        {"C:\\Backup\\out", "", "KitchenPallix160704Mon.csv"},
        {"C:\\Backup\\out", "R0001234", "KitchenPallix160705Tue.csv"},
    };
    // One pass through the gate serves all four cases, so none of them scripts a password box.
    Unlock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        UsePosFolder(c.posFolder);
        const std::string sub = c.subFolder;
        const fs::path file = (sub.empty() ? out_ : out_ / sub) / c.file;
        Write(file, ForecastText());
        ResetForecast();
        // Set again after the reset, so the model has this case's folder whatever the reset leaves
        // in it.
        Forecast().SetPosFileDirectory(c.posFolder);
        // Starting from tab 0 with the names window hidden makes the checks below prove that this
        // recall changed both, and not the case before it.
        main_->TabControl1.SetTabIndex(0);
        names_.Hide();

        main_->ForecastRecallClick();
        if (!sub.empty()) Pick(main_->FileListBox1, Utf8ToWide(sub), [this] { main_->ForecastSelectDblClk(); });
        Pick(main_->FileListBox1, Utf8ToWide(c.file), [this] { main_->ForecastSelectDblClk(); });
        EXPECT_TRUE(Forecast().IsForecastRecalled());
        EXPECT_EQ(Forecast().GetLastPosFile(), file);
        // The first case gives C:\out\Special Days\KP_Backyard160704Mon.csv. With no subfolder,
        // the file name follows the POS folder directly.
        EXPECT_EQ(main_->SelectedForecastPath,
                  std::string(c.posFolder) + (sub.empty() ? "" : "\\" + sub) + "\\" + c.file);
        EXPECT_FALSE(main_->ForecastBoxOpen());
        EXPECT_FALSE(main_->ForecastSelectBox.Visible());
        // The list returns to the POS folder after a recall, even from a subfolder, so the next
        // opening starts at home.
        EXPECT_EQ(main_->ForecastListFolder(main_->RecallList()), c.posFolder);
        EXPECT_EQ(main_->TabControl1.TabIndex(), 1);
        EXPECT_TRUE(names_.Visible());
    }
}

TEST_F(ForecastCommandsTest, RemoveDispatchesOnTheEntryAndReportsAFailure) {
    Unlock();
    UsePosFolder("C:\\Backup\\out");
    const fs::path backyard = out_ / "Special Days" / "KP_Backyard160704Mon.csv";
    Write(backyard, "x");
    Write(out_ / "KitchenPallix160704Mon.csv", "x");

    main_->ForecastDeleteClick();
    // The Remove button on a folder entry deletes nothing.
    modal_->Expect(ModalKind::MessageBox, u"Can't Delete a Directory", IDOK);
    Pick(main_->FileListBox2, u"Special Days", [this] { main_->DeleteForcastSelectClick(); });
    EXPECT_EQ(modal_->Asked().back().caption, u"Delete Functiom");
    EXPECT_TRUE(FolderExists(out_ / "Special Days"));

    // On the same entry the double-click enters the folder where the button refused. "Back" then
    // counts as a folder for the button too.
    Pick(main_->FileListBox2, u"Special Days", [this] { main_->DeleteForcastDblClick(); });
    EXPECT_EQ(main_->FileListBox2.Item(0), u"Back");
    modal_->Expect(ModalKind::MessageBox, u"Can't Delete a Directory", IDOK);
    Pick(main_->FileListBox2, u"Back", [this] { main_->DeleteForcastSelectClick(); });

    // No keeps the file; Yes deletes it and closes the box.
    modal_->Expect(ModalKind::MessageBox, u"!!!! Are You Sure !!!! ", IDNO);
    Pick(main_->FileListBox2, u"KP_Backyard160704Mon.csv", [this] { main_->DeleteForcastDblClick(); });
    EXPECT_TRUE(FileExists(backyard));
    EXPECT_TRUE(main_->DeleteForecastBox.Visible());
    EXPECT_EQ(modal_->Asked().back().caption, u"Delete File");
    modal_->Expect(ModalKind::MessageBox, u"!!!! Are You Sure !!!! ", IDYES);
    // The double-click above and the button here lead to the same question. Only Yes removes the
    // file.
    Pick(main_->FileListBox2, u"KP_Backyard160704Mon.csv", [this] { main_->DeleteForcastSelectClick(); });
    EXPECT_FALSE(fs::exists(backyard));
    EXPECT_FALSE(main_->DeleteForecastBox.Visible());
    EXPECT_FALSE(main_->ForecastBoxOpen());
    // The file was deleted inside "Special Days", yet the list's folder is the POS folder again
    // once the box has closed.
    EXPECT_EQ(main_->ForecastListFolder(main_->RemoveList()), "C:\\Backup\\out");

    // A file that cannot be deleted is reported.
    const fs::path daily = out_ / "KitchenPallix160704Mon.csv";
    // Read-only makes the deletion fail. Two boxes are scripted in the order they appear: the
    // question first, then the report of the failure.
    ASSERT_TRUE(SetReadOnly(daily, true));
    main_->ForecastDeleteClick();
    modal_->Expect(ModalKind::MessageBox, u"!!!! Are You Sure !!!! ", IDYES)
        .Expect(ModalKind::MessageBox, u"could not be removed", IDOK);
    Pick(main_->FileListBox2, u"KitchenPallix160704Mon.csv", [this] { main_->DeleteForcastDblClick(); });
    EXPECT_TRUE(FileExists(daily));
    EXPECT_EQ(modal_->Pending(), 0u);
}

// --- Save As ---------------------------------------------------------------------

TEST_F(ForecastCommandsTest, SaveAsOpensOnTodayAndWritesTheSpecialDay) {
    Today(2015, 5, 5);
    // Start() is not called in this test, so the step the first paint would take for the special
    // days' folder is called by hand.
    main_->CheckForSpecialDay();
    main_->ForecastSaveAsClick();
    EXPECT_TRUE(main_->SaveAsBox.Visible());
    EXPECT_EQ(main_->SaveAsForecastName.Text(), u"KitchenPallix");
    EXPECT_EQ(main_->DaySelector.Text(), u"05");
    EXPECT_EQ(main_->MonthSelector.Text(), u"05");
    EXPECT_EQ(main_->YearSelector.Text(), u"15");
    // The default name gets the "KP_" prefix, then year, month and day, then the weekday: 5 May
    // 2015 gives 150505 and Tue.
    modal_->Expect(ModalKind::AppMessageBox, u"KP_KitchenPallix150505Tue.csv", AppYes);
    main_->SaveAsSaveClk();
    EXPECT_TRUE(FileExists(out_ / "Special Days" / "KP_KitchenPallix150505Tue.csv"));
    EXPECT_FALSE(main_->SaveAsBox.Visible());
    EXPECT_FALSE(main_->ForecastBoxOpen());
}

// Enter in the name saves as the Save button does.
TEST_F(ForecastCommandsTest, SaveAsEnterInTheNameSaves) {
    Today(2015, 5, 5);
    main_->CheckForSpecialDay();
    main_->ForecastSaveAsClick();
    main_->SaveAsForecastName.SetText(u"Holiday");
    modal_->Expect(ModalKind::AppMessageBox, u"KP_Holiday150505Tue.csv", AppYes);
    // The key goes to the edit field itself, so the test covers the field's key handling as well
    // as the save behind it.
    main_->SaveAsForecastName.SendKeyDown(VK_RETURN);
    EXPECT_TRUE(FileExists(out_ / "Special Days" / "KP_Holiday150505Tue.csv"));
    EXPECT_FALSE(main_->SaveAsBox.Visible());
}

TEST_F(ForecastCommandsTest, SaveAsNamesAndRefusals) {
    struct Case {
        std::u16string name, year, month, day;
        const char* written;        // nullptr: refused
        std::u16string refusal;     // text of the refusal
    };
    // One text serves for each name that is refused, whether for a path, a reserved character or a
    // letter the code page lacks.
    const std::u16string kNotAName = u"The file name specified is not accessible.\n\\ / : * ? \" < > | ..";
    // The first two rows give the same file, so "KP_" is added only where it is missing. A
    // one-digit day is filled with a space, giving "1605 5". The row with "25/.." shows that the
    // date fields are checked as well as the name.
    const Case cases[] = {
        {u"KP_Holiday", u"16", u"12", u"25", "KP_Holiday161225Sun.csv", {}},
        {u"Holiday", u"16", u"12", u"25", "KP_Holiday161225Sun.csv", {}},
        {u"X", u"16", u"05", u"5", "KP_X1605 5Thu.csv", {}},
        {u"X", u"16", u"02", u"31", nullptr, u"Select Valid Day"},
        {u"X", u"00", u"01", u"01", nullptr, u"Select Valid Day"},
        {u"..\\..\\x", u"16", u"12", u"25", nullptr, kNotAName},
        {u"a/b", u"16", u"12", u"25", nullptr, kNotAName},
        {u"a:b*", u"16", u"12", u"25", nullptr, kNotAName},
        {u"X", u"16", u"12", u"25/..", nullptr, kNotAName},
        {u"\u041F\u0440\u0430\u0437\u0434\u043D\u0438\u043A", u"16", u"12", u"25", nullptr, kNotAName},  // no byte in 1252
    };
    main_->CheckForSpecialDay();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        main_->ForecastSaveAsClick();
        main_->SaveAsForecastName.SetText(c.name);
        main_->YearSelector.SetText(c.year);
        main_->MonthSelector.SetText(c.month);
        main_->DaySelector.SetText(c.day);
        // A valid name leads to a question that shows the full file name; a refusal is a plain
        // message. Each case queues exactly one box, and Pending() confirms that it appeared.
        if (c.written != nullptr)
            modal_->Expect(ModalKind::AppMessageBox, Utf8ToWide(c.written), AppYes);
        else
            modal_->Expect(ModalKind::MessageBox, c.refusal, IDOK);
        main_->SaveAsSaveClk();
        EXPECT_EQ(modal_->Pending(), 0u);
        if (c.written != nullptr) {
            EXPECT_TRUE(FileExists(out_ / "Special Days" / c.written));
            EXPECT_FALSE(main_->SaveAsBox.Visible());
            // Removing the file lets the second row write the same name as the first without
            // meeting it, and leaves the folder empty for the check after the loop.
            fs::remove(out_ / "Special Days" / c.written);
        } else {
            EXPECT_TRUE(main_->SaveAsBox.Visible());
            EXPECT_TRUE(main_->ForecastBoxOpen());
            // A refusal keeps the box open for a correction. Without this cancel, the next case's
            // Save As click would be ignored.
            main_->SaveAsCancelClk();
        }
    }
    // Nothing was written outside the folder.
    EXPECT_TRUE(FindFiles(out_ / "Special Days", "*", FindWhat::Both).empty());
    // From "Special Days", "..\..\x" climbs to the folder above the POS folder, so the search
    // looks beyond out_ for a name that begins with x.
    EXPECT_TRUE(FindFiles(root_, "x*", FindWhat::Both).empty());
}

// --- closing on menu opening ---------------------------------------------------

TEST_F(ForecastCommandsTest, MenusCloseTheListsOnlyWhenNoBoxIsOpen) {
    Unlock();
    Write(out_ / "Special Days" / "KP_A160101Fri.csv", "x");
    // 33 backups, named from 161000 to 161032, are two more than the 31 that a purge leaves.
    for (int i = 0; i < 33; ++i) Write(out_ / ("KitchenPallix16" + std::to_string(1000 + i) + ".bak"), "b");
    Forecast().SetPosFilePurge(1);

    main_->ForecastRecallClick();
    EXPECT_EQ(FindFiles(out_, "*.bak").size(), 31u);  // opening purges too
    Pick(main_->FileListBox1, u"Special Days", [this] { main_->ForecastSelectDblClk(); });
    // With the box open, a menu must not pull the list out of the folder the user is looking at.
    main_->SettingsClick();
    EXPECT_TRUE(main_->ForecastSelectBox.Visible());
    EXPECT_EQ(main_->ForecastListFolder(main_->RecallList()), "C:\\out\\Special Days");

    // A change of tab closes the box and keeps the folder; the next menu
    // brings the list home.
    main_->TabControl1.SelectTab(2);
    EXPECT_FALSE(main_->ForecastSelectBox.Visible());
    EXPECT_EQ(main_->ForecastListFolder(main_->RecallList()), "C:\\out\\Special Days");
    // Three more make 34 backups. The count of 31 below shows that the menu purges as well as
    // bringing both lists home.
    for (int i = 0; i < 3; ++i) Write(out_ / ("KitchenPallix17" + std::to_string(1000 + i) + ".bak"), "b");
    main_->Tools1Click();
    EXPECT_EQ(main_->ForecastListFolder(main_->RecallList()), "C:\\out");
    EXPECT_EQ(main_->ForecastListFolder(main_->RemoveList()), "C:\\out");
    EXPECT_EQ(FindFiles(out_, "*.bak").size(), 31u);
}

// --- the naming dialog -----------------------------------------------------------

TEST(NameForecastDlgTest, DoubleClickKeepsTheDay) {
    TNameForecastDlg dlg;
    EXPECT_EQ(dlg.Caption(), u"Name Forecast");
    // The count is asserted first because the lines below read entries 0 and 6.
    ASSERT_EQ(dlg.ListBox1.Count(), 7);
    EXPECT_EQ(dlg.ListBox1.Item(0), u"Sunday");
    EXPECT_EQ(dlg.ListBox1.Item(6), u"Saturday");
    EXPECT_TRUE(dlg.SelectedDay.empty());
    // Sunday is entry 0, so index 3 is Wednesday. SelectedDay was empty before and is filled by
    // the double-click.
    dlg.ListBox1.SetItemIndex(3);
    dlg.OnDaySelectDblClick();
    EXPECT_EQ(dlg.SelectedDay, u"Wednesday");
}

}  // namespace
}  // namespace pallix::test
