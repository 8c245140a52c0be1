// The main window: start-up, title, pages and keys, the menus' gate, About.

#include <QWindow>

#include <cstdio>
#include <fstream>
#include <utility>

#include "core/Currency.h"
#include "core/LangTrans.h"
#include "pcpallix/InstallationPassword.h"
#include "languages/LanguageFactory.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "tests/pcpallix/MainWindowTestSupport.h"
#include "tests/common/FullDisk.h"
#include "tests/platform/LockTestUtil.h"

namespace pallix::test {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::error_code ec;
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(p, ec)), '\0');
    if (ec) return {};
    std::ifstream in(p, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TEST_F(MainWindowTest, FirstStartInAnEmptyInstallation) {
    Start();
    EXPECT_EQ(exitCode_, -1);
    EXPECT_TRUE(main_->FirstPaintDone());
    EXPECT_NE(ReadAll(Ini()).find("Number=6.01.70 \r\n"), std::string::npos);
    EXPECT_EQ(IniFile(Ini()).ReadString("Multi Serial Ports", "Setting", ""), "1");
    EXPECT_EQ(ReadAll(Folder() / "Ignore.txt"), std::string(1, '\0'));
    // The check probes the labour file without leaving one behind.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "LaborCfg.txt"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "out" / "OutTest.txt"));
    EXPECT_EQ(main_->TabControl1.TabIndex(), 0);
    EXPECT_EQ(main_->CurrentPage, &schedule_);
    EXPECT_TRUE(schedule_.Visible());
    EXPECT_EQ(main_->CurrentPage->Caption(), u"Manager's Schedule");
    EXPECT_EQ(MainWindowSettings().GetCurrentDayPart(), u"Day Part 1");
    EXPECT_EQ(halfHour_.labelLength, 8);
    EXPECT_TRUE(main_->MoDayYear1.Checked());
    EXPECT_TRUE(main_->N12HourFormat1.Checked());
    EXPECT_TRUE(main_->KPEnabled1.Checked());
    EXPECT_FALSE(main_->Communication0.Visible());
    EXPECT_EQ(main_->Communication1.Caption(), u"&Communication Settings");
    EXPECT_TRUE(main_->LanguageItems[0]->Checked());
    // A later paint does not run the start-up again.
    main_->TabControl1.SelectTab(3);
    main_->Paint();
    EXPECT_EQ(main_->CurrentPage, &productMix_);
}

TEST_F(MainWindowTest, FirstPaintGivesTabsAndMenusTheCatalogueCaptions) {
    int applied = 0;
    main_->hooks.applyLanguage = [&] { ++applied; };
    Start();
    EXPECT_EQ(applied, 1);
    main_->Paint();
    EXPECT_EQ(applied, 1) << "later paints leave the captions alone";
}

// The controllers' submenus and the title's "Forecast" take their texts
// from the catalogue, which has rows for them, in every language and with
// any number of controllers.
TEST_F(MainWindowTest, ControllerSubmenusAndTitleSpeakTheLanguageShown) {
    std::ofstream(Ini()) << "[Multi Serial Ports]\r\nSetting=3\r\n";
    Start();
    EXPECT_EQ(main_->Communication0.Caption(), u"&Communication Settings B");
    EXPECT_EQ(main_->KPUpgradeC.Caption(), u"Device Updates C");
    InstallLanguages();
    SetLanguage(2);
    main_->Paint();
    EXPECT_EQ(main_->Communication1.Caption(), u"&Kommunikationseinstellungen A");
    EXPECT_EQ(main_->Communication2.Caption(), u"&Kommunikationseinstellungen C");
    EXPECT_EQ(main_->KPUpgradeB.Caption(), u"Ger\u00e4te-Updates B");
    EXPECT_NE(main_->Caption().find(u"    Prognose: "), std::u16string::npos);
}

// A language chosen while the program runs renames the program in the
// title and the Forecast menu at once, before any later paint.
TEST_F(MainWindowTest, LanguageSwitchRetitlesAtOnce) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    InstallLanguages();
    Start();
    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    for (int16_t language : {19, 8, 0}) {  // Japanese, Russian, English
        SCOPED_TRACE(language);
        main_->LanguageItems[static_cast<std::size_t>(LanguageMenuItem(language))]->Click();
        ASSERT_EQ(MainWindowSettings().GetLanguageIndex(), language);
        EXPECT_EQ(main_->Caption().rfind(Msg(231) + u"    ", 0), 0u) << "the program's name first";
        EXPECT_NE(main_->Caption().find(u"    " + Msg(229) + u": "), std::u16string::npos);
        EXPECT_EQ(main_->Forecast.Caption(), Msg(260));
    }
}

TEST_F(MainWindowTest, PallixModeStartsOnDataTransfer) {
    IniFile(Ini()).WriteString("Pallix Mode", "Setting", "1");
    int applied = 0;
    main_->hooks.applyLanguage = [&] { ++applied; };
    Start();
    EXPECT_EQ(applied, 1) << "the catalogue captions also without the schedule page";
    EXPECT_EQ(main_->TabControl1.TabIndex(), 5);
    EXPECT_EQ(main_->CurrentPage, &transfer_);
    EXPECT_EQ(main_->CurrentPage->Caption(), u"Data Transfer");
}

TEST_F(MainWindowTest, MissingPosFolderEndsWithExitCodeOne) {
    modal_->Expect(ModalKind::MessageBox, u"Unable to access the \"out\" directory\n   !!! UNABLE TO CONTINUE!!!", IDOK);
    Start(/*withPosFolder=*/false);
    EXPECT_EQ(exitCode_, 1);
    EXPECT_FALSE(main_->FirstPaintDone());
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Ignore.txt"));
    ASSERT_EQ(modal_->Asked().size(), 1u);
    EXPECT_EQ(modal_->Asked()[0].caption, u"File Open Read Error");
    EXPECT_EQ(main_->CurrentPage, nullptr);
}

TEST_F(MainWindowTest, TitleShowsRestaurantAndForecast) {
    struct Case {
        const char* xwnum;  // nullptr: no YRQ.ini
        std::u16string shown;
    };
    const Case cases[] = {{"R9012345", u"0012345"}, {"R0001234", u"0001234"}, {nullptr, u"Not Assigned"},
                          {"Not Assigned", u"Not Assigned"}, {"", u""}, {"R", u""}};
    Start();
    for (const Case& c : cases) {
        std::filesystem::remove_all(root_ / "YRQ Pallix");
        if (c.xwnum != nullptr) {
            std::filesystem::create_directories(root_ / "YRQ Pallix");
            IniFile(root_ / "YRQ Pallix" / "YRQ.ini").WriteString("Settings", "XWNum", c.xwnum);
        }
        main_->Paint();
        EXPECT_EQ(main_->Caption(), u"PC Pallix    Restaurant: " + c.shown + u"    Forecast: ")
            << (c.xwnum ? c.xwnum : "(no YRQ.ini)");
    }
}

TEST_F(MainWindowTest, ForecastNameFromTheLastFileLoaded) {
    struct Case {
        const char* folder;
        const char* path;
        std::u16string name;
    };
    const Case cases[] = {{"C:\\out", "C:\\out\\KitchenPallix160314Mon.csv", u"KitchenPallix160314Mon"},
                          {"D:\\out", "C:\\out\\KitchenPallix160314Mon.csv", u"C:\\out\\KitchenPallix160314Mon.csv"},
                          {"C:\\out", "C:\\out\\None", u""},
                          {"C:\\out", "C:\\out\\ab", u"ab"},
                          {"C:\\out", "C:\\out", u""}};
    for (const Case& c : cases) {
        IniFile(Ini()).WriteString("POS File Directory", "Path", c.folder);
        MainWindowSettings().SetLastFileLoaded(c.path);
        EXPECT_EQ(main_->ForecastName(), c.name) << c.path << " in " << c.folder;
    }
}

TEST_F(MainWindowTest, NoPageChangeDuringAProductResolution) {
    Start();
    main_->SelectTabByKey(VK_F3);
    ASSERT_EQ(main_->CurrentPage, &names_);
    names_.dayPartEnabled = false;
    EXPECT_FALSE(main_->TabControl1.SelectTab(2));
    EXPECT_EQ(main_->TabControl1.TabIndex(), 1);
    for (uint16_t key = VK_F2; key <= VK_F7; ++key) main_->SelectTabByKey(key);
    EXPECT_EQ(main_->TabControl1.TabIndex(), 1);
    EXPECT_EQ(main_->CurrentPage, &names_);
    EXPECT_TRUE(names_.Visible());
    EXPECT_FALSE(halfHour_.Visible());
}

TEST_F(MainWindowTest, FunctionKeysAndTheInstallationMenus) {
    Start();
    Form* const pages[] = {&schedule_, &names_, &halfHour_, &productMix_, &warmer_, &transfer_};
    for (int tab : {1, 2, 3, 4, 5, 0, 3}) {
        main_->SelectTabByKey(static_cast<uint16_t>(VK_F2 + tab));
        EXPECT_EQ(main_->TabControl1.TabIndex(), tab);
        EXPECT_EQ(main_->CurrentPage, pages[tab]);
        for (auto* item : {&main_->Currency1, &main_->Language1, &main_->DateFormat1, &main_->TimeFormat1})
            EXPECT_EQ(item->Enabled(), tab == 0) << "F" << tab + 2;
        for (int other = 0; other < 6; ++other) EXPECT_EQ(pages[other]->Visible(), other == tab);
    }
    main_->SelectTabByKey(VK_F8);
    EXPECT_EQ(main_->TabControl1.TabIndex(), 3);
}

TEST_F(MainWindowTest, LeavingTheScheduleValidatesFirstAndSavesOnce) {
    Start();
    ASSERT_TRUE(schedule_.WasShown());
    schedule_.validation = 2;
    EXPECT_FALSE(main_->TabControl1.SelectTab(2));
    EXPECT_EQ(schedule_.saved, 0);
    EXPECT_EQ(main_->CurrentPage, &schedule_);
    schedule_.validation = 0;
    EXPECT_TRUE(main_->TabControl1.SelectTab(2));
    EXPECT_EQ(schedule_.saved, 1);
    EXPECT_EQ(main_->CurrentPage, &halfHour_);
    // From another page the schedule is still checked and saved.
    EXPECT_TRUE(main_->TabControl1.SelectTab(3));
    EXPECT_EQ(schedule_.saved, 2);
    EXPECT_EQ(main_->TabControl1.TabIndex(), 3);
}

// Every way that writes the schedule checks the shown day as leaving the
// page does: what the check refuses (its message shown by the page) never
// reaches the labour file, and a refused Exit or close keeps the program.
TEST_F(MainWindowTest, SavingTheScheduleChecksItAsLeavingDoes) {
    Start();
    ASSERT_TRUE(schedule_.WasShown());
    struct Way {
        const char* name;
        bool asksFirst;  // the schedule question, answered Yes
        std::function<void()> run;
    };
    const Way ways[] = {
        {"File > Save", false, [this] { main_->Save1Click(); }},
        {"Run Cmnd Line", false, [this] { main_->RunCmndLine1.Click(); }},
        {"File > Exit", true, [this] { main_->Exit1Click(); }},
        {"the close box", true, [this] { main_->Close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        main_->Show();
        schedule_.validation = 1;
        schedule_.saved = schedule_.validated = 0;
        if (way.asksFirst) modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppYes);
        way.run();
        EXPECT_EQ(schedule_.validated, 1);
        EXPECT_EQ(schedule_.saved, 0);
        EXPECT_EQ(exitCode_, -1);
        EXPECT_TRUE(main_->Visible());
        EXPECT_EQ(modal_->Pending(), 0u);

        schedule_.validation = 0;
        if (way.asksFirst)
            modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppYes)
                .Expect(ModalKind::AppMessageBox, u"save changes", AppNo);
        way.run();
        EXPECT_EQ(schedule_.saved, 1);
        exitCode_ = -1;
    }
}

TEST_F(MainWindowTest, PasswordGateIsCaseSensitiveAndHoldsForTheRun) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    EXPECT_EQ(ReadAll(Folder() / "PCPallixDefaults.ini").find("quorb"), std::string::npos);
    Start();
    const std::string before = IniFile(Ini()).ReadString("Currency", "Setting", "");
    modal_->Expect(ModalKind::Password, u"", IDOK, u"QUORB").Expect(ModalKind::MessageBox, u"Check Password", IDOK);
    main_->CurrencyItems[5]->Click();
    EXPECT_FALSE(password_.IsUnlocked());
    EXPECT_EQ(IniFile(Ini()).ReadString("Currency", "Setting", ""), before);
    EXPECT_EQ(MainWindowSettings().GetCurrencyIndex(), 0);
    EXPECT_TRUE(main_->CurrencyItems[0]->Checked());
    EXPECT_TRUE(password_.Password.Text().empty());

    modal_->Expect(ModalKind::Password, u"", IDCANCEL);
    main_->KPEnabled3.Click();
    EXPECT_EQ(IniFile(Ini()).ReadString("Multi Serial Ports", "Setting", ""), "1");
    EXPECT_TRUE(main_->KPEnabled1.Checked());

    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    main_->CurrencyItems[5]->Click();
    EXPECT_TRUE(password_.IsUnlocked());
    EXPECT_TRUE(password_.Password.Text().empty());
    EXPECT_EQ(MainWindowSettings().GetCurrencyIndex(), 5);
    EXPECT_EQ(IniFile(Ini()).ReadString("Currency", "Setting", ""), "5");
    // No more questions for the rest of the run.
    main_->KPEnabled3.Click();
    EXPECT_EQ(IniFile(Ini()).ReadString("Multi Serial Ports", "Setting", ""), "3");
    EXPECT_EQ(modal_->Pending(), 0u);
}

TEST_F(MainWindowTest, ASettingsChangeThatCannotBeSavedIsReported) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    Start();
    const std::string before = IniFile(Ini()).ReadString("Currency", "Setting", "");
    ASSERT_EQ(chmod(Ini().c_str(), 0444), 0);
    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb")
        .Expect(ModalKind::ErrorBox, u"PCPallix.ini could not be written, error no: 13 (Permission denied). It keeps its previous settings.",
                 IDOK);
    main_->CurrencyItems[5]->Click();
    EXPECT_EQ(modal_->Pending(), 0u);
    EXPECT_EQ(IniFile(Ini()).ReadString("Currency", "Setting", ""), before);
}

// File > Exit answered Yes at a settings file marked read-only: the box
// says why it could not be written, as the start's check does, and the
// program stays.
TEST_F(MainWindowTest, ExitWithAReadOnlySettingsFileSaysWhy) {
    Start();
    ASSERT_EQ(chmod(Ini().c_str(), 0444), 0);
    modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppNo)
        .Expect(ModalKind::AppMessageBox, u"save changes", AppYes)
        .Expect(ModalKind::ErrorBox,
                u"PCPallix.ini could not be written, error no: 13 (Permission denied). It keeps its previous settings.",
                IDOK);
    main_->Exit1.Click();
    EXPECT_EQ(modal_->Pending(), 0u);
    EXPECT_EQ(exitCode_, -1);
}

// File > Exit or the close box answered Yes while the format, the ignore
// or the labour file cannot be written (marked read-only): its box says so
// and the program stays with what is not on the disk, as with a settings
// file that cannot be written; once the file can be written, the same
// answer saves and ends.
TEST_F(MainWindowTest, AnExitWhoseSaveFailsKeepsTheProgram) {
    struct Way {
        const char* name;
        std::function<void()> run;
    };
    const Way ways[] = {
        {"File > Exit", [this] { main_->Exit1Click(); }},
        {"the close box", [this] { main_->Close(); }},
    };
    Start();
    for (const char* file : {"KPFormat.txt", "Ignore.txt"}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(file) + ", " + way.name);
            const std::filesystem::path path = Folder() / file;
            ASSERT_TRUE(std::filesystem::exists(path));
            const std::string before = ReadAll(path);
            ASSERT_TRUE(SetReadOnly(path, true));
            main_->Show();
            modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppNo)
                .Expect(ModalKind::AppMessageBox, u"save changes", AppYes)
                .Expect(ModalKind::MessageBox,
                        u"\\POSInterface\\" + Utf8ToWide(file) +
                            u"\n could not be written, error no: 13 (Permission denied).\nThe previous file was kept.",
                        IDOK);
            way.run();
            EXPECT_EQ(modal_->Pending(), 0u);
            EXPECT_EQ(exitCode_, -1);
            EXPECT_TRUE(main_->Visible());
            EXPECT_EQ(ReadAll(path), before);
            ASSERT_TRUE(SetReadOnly(path, false));
        }
    }
    // The schedule that cannot be written: the page's box said why, and
    // neither way asks on.
    schedule_.saveFails = true;
    for (const Way& way : ways) {
        SCOPED_TRACE(std::string("LaborCfg.txt, ") + way.name);
        main_->Show();
        modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppYes);
        way.run();
        EXPECT_EQ(modal_->Pending(), 0u);
        EXPECT_EQ(exitCode_, -1);
        EXPECT_TRUE(main_->Visible());
    }
    schedule_.saveFails = false;
    modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppNo)
        .Expect(ModalKind::AppMessageBox, u"save changes", AppYes);
    main_->Exit1Click();
    EXPECT_EQ(modal_->Pending(), 0u);
    EXPECT_EQ(exitCode_, 0);
}

// A disk that takes nothing more, and the manager answers Yes to save: each
// file that could not be written is named with the reason, and whichever
// way the program was asked to close (File > Exit, the close box) it stays
// with the edit it holds, the files as they were. With room again the same
// answer writes the edit and ends.
TEST_F(MainWindowTest, AFullDiskKeepsTheProgramWhicheverWayItIsClosed) {
    std::ofstream(Folder() / "Ignore.txt", std::ios::binary) << "Fries,FRIES,0,1;\n";
    Start();
    Forecast().SetHalfHourSales(0, 260);
    ASSERT_TRUE(Forecast().SaveKPFormat());
    const std::filesystem::path format = Folder() / "KPFormat.txt";
    ASSERT_NE(ReadAll(format).find(",260; "), std::string::npos);
    // The edits on the screen: a half hour's sales, and a setting.
    Forecast().SetHalfHourSales(0, 300);
    MainWindowSettings().SetDateFormat("dd.mm.yyyy");
    main_->Show();
    ASSERT_NE(main_->Window()->windowHandle(), nullptr);

    const auto result = OnAFullDisk(Folder(), [&](const std::filesystem::path& filler) {
        // Run in a child process: it says what went wrong on its standard
        // error and ends with the number of the step.
        bool unexpected = false;
        modal_->onUnexpected = [&unexpected](const ModalRequest& r, const std::string& why) {
            std::fprintf(stderr, "unexpected question: %s (%s)\n", WideToUtf8(r.text).c_str(), why.c_str());
            unexpected = true;
        };
        struct Way {
            const char* name;
            std::function<void()> run;
        };
        const Way ways[] = {
            {"File > Exit", [this] { main_->Exit1.Click(); }},
            // As the window system delivers the close box (WM_DELETE_WINDOW).
            {"the close box", [this] { main_->Window()->windowHandle()->close(); }},
        };
        const std::u16string full = u"\n could not be written, error no: 28 (No space left on device).";
        int step = 0;
        for (const Way& way : ways) {
            ++step;
            modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppNo)
                .Expect(ModalKind::AppMessageBox, u"save changes", AppYes)
                .Expect(ModalKind::MessageBox, u"\\POSInterface\\KPFormat.txt" + full, IDOK)
                .Expect(ModalKind::MessageBox, u"\\POSInterface\\Ignore.txt" + full, IDOK)
                .Expect(ModalKind::ErrorBox,
                        u"PCPallix.ini could not be written, error no: 28 (No space left on device). It keeps its "
                        u"previous settings.",
                        IDOK);
            way.run();
            if (unexpected || modal_->Pending() != 0 || exitCode_ != -1 || !main_->Visible() ||
                Forecast().GetHalfHourSales(0) != 300 || ReadAll(format).find(",260; ") == std::string::npos) {
                std::fprintf(stderr, "%s: the program did not stay as it was (exit code %d, %zu questions left)\n",
                             way.name, exitCode_, modal_->Pending());
                for (const ModalRequest& asked : modal_->Asked())
                    std::fprintf(stderr, "asked: %s\n", WideToUtf8(asked.text).c_str());
                return step;
            }
        }
        std::filesystem::remove(filler);
        modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppNo)
            .Expect(ModalKind::AppMessageBox, u"save changes", AppYes);
        main_->Window()->windowHandle()->close();
        if (unexpected || exitCode_ != 0 || ReadAll(format).find(",300; ") == std::string::npos ||
            IniFile(Ini()).ReadString("DateFormat", "Setting", "") != "dd.mm.yyyy") {
            std::fprintf(stderr, "with room again: exit code %d, the file:\n%s\n", exitCode_, ReadAll(format).c_str());
            return 10;
        }
        return 0;
    });
    if (!result) GTEST_SKIP() << "only root can make a full disk of its own";
    EXPECT_EQ(*result, 0);
}

// A close while a box of the start is open (a closing request at logout,
// the close box) asks nothing and saves nothing: no plan is loaded yet, and
// saving would put an empty one in place of the files. The program ends,
// with the code of the start that failed.
TEST_F(MainWindowTest, ACloseWhileAStartUpBoxIsOpenEndsWithoutAQuestion) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool withPosFolder;
        std::u16string box;
    };
    const Case cases[] = {
        {"no POS file folder", [] {}, false, u"Unable to access the \"out\" directory"},
        {"a settings file that cannot be written",
         [this] {
             std::ofstream(Ini()) << "[Language]\r\nSetting=0\r\n";
             ASSERT_TRUE(SetReadOnly(Ini(), true));
         },
         true, u"PCPallix.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // The close arrives while the start's box waits for its answer.
        struct CloseAtTheBox : ModalService {
            ScriptedModal* answers = nullptr;
            std::function<void()> close;
            ModalAnswer Ask(const ModalRequest& request) override {
                if (close) std::exchange(close, nullptr)();
                return answers->Ask(request);
            }
        } closing;
        closing.answers = modal_.get();
        int codeAtTheBox = -1;
        closing.close = [&] {
            main_->Close();
            codeAtTheBox = exitCode_;
        };
        const std::size_t askedBefore = modal_->Asked().size();
        modal_->Expect(ModalKind::MessageBox, c.box, IDOK);
        SetModalService(&closing);
        Start(c.withPosFolder);
        SetModalService(modal_.get());
        EXPECT_EQ(codeAtTheBox, 0) << "the close ends the program";
        EXPECT_EQ(exitCode_, 1) << "the failed start keeps its code";
        EXPECT_EQ(modal_->Pending(), 0u);
        EXPECT_EQ(modal_->Asked().size(), askedBefore + 1) << "no question";
        EXPECT_FALSE(std::filesystem::exists(Folder() / "KPFormat.txt"));
        SetReadOnly(Ini(), false);
        std::filesystem::remove(Ini());
        exitCode_ = -1;
    }
}

TEST_F(MainWindowTest, NoPasswordSettingUnlocksNothing) {
    Start();
    modal_->Expect(ModalKind::Password, u"", IDOK, u"").Expect(ModalKind::MessageBox, u"Check Password", IDOK);
    main_->KPEnabled2.Click();
    EXPECT_FALSE(password_.IsUnlocked());
    EXPECT_EQ(IniFile(Ini()).ReadString("Multi Serial Ports", "Setting", ""), "1");
}

// The installer's defaults file, readable by its owner only, and a manager
// at the desk who is another user: no password can be checked, and the box
// names the file and why, where "Check Password" would send the manager
// typing the right password again and again.
TEST_F(MainWindowTest, APasswordFileThisUserCannotReadIsNamedNotTakenForAWrongPassword) {
    const std::filesystem::path defaults = Folder() / "PCPallixDefaults.ini";
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", defaults));
    ASSERT_EQ(chmod(defaults.c_str(), 0600), 0);
    Start();
    // Answered in a child process as another user: it reports by its exit
    // code (1 a question not as expected, 2 unlocked).
    const auto asAnother = testutil::AsAnotherUser([&] {
        bool unexpected = false;
        modal_->onUnexpected = [&unexpected](const ModalRequest&, const std::string&) { unexpected = true; };
        modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb")
            .Expect(ModalKind::MessageBox,
                    u"The installation password cannot be checked: C:\\POSInterface\\PCPallixDefaults.ini "
                    u"cannot be read (Permission denied).",
                    IDOK);
        main_->KPEnabled2.Click();
        if (unexpected || modal_->Pending() != 0) return 1;
        return password_.IsUnlocked() ? 2 : 0;
    });
    if (!asAnother) GTEST_SKIP() << "only root can act as another user of the installation";
    EXPECT_EQ(*asAnother, 0);
    EXPECT_EQ(IniFile(Ini()).ReadString("Multi Serial Ports", "Setting", ""), "1");
}

TEST_F(MainWindowTest, ClockSwitchKeepsTheChangeOverTime) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    Start();
    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    Forecast().SetChangeOverTime(u"11:30 AM");
    main_->N24HourFormat1.Click();
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"11:30");
    EXPECT_EQ(halfHour_.labelLength, 5);
    Forecast().SetChangeOverTime(u"14:00");
    main_->N12HourFormat1.Click();
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"02:00 PM");
    Forecast().SetChangeOverTime(u"garbage");
    main_->N24HourFormat1.Click();
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30");
}

TEST_F(MainWindowTest, ExitAnsweredCancelKeepsTheProgram) {
    Start();
    modal_->Expect(ModalKind::AppMessageBox, u"Do you want to save Manager's Schedule?", AppCancel);
    main_->Exit1Click();
    EXPECT_EQ(exitCode_, -1);
    EXPECT_EQ(schedule_.saved, 0);
    // An unanswered box counts as Cancel.
    modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppUnanswered);
    main_->Exit1Click();
    EXPECT_EQ(exitCode_, -1);
    modal_->Expect(ModalKind::AppMessageBox, u"Manager's Schedule", AppNo)
        .Expect(ModalKind::AppMessageBox, u"save changes", AppNo);
    main_->Exit1Click();
    EXPECT_EQ(exitCode_, 0);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "KPFormat.bak"));
}

TEST_F(MainWindowTest, AboutText) {
    EXPECT_EQ(TForm1::AboutText(0), u"PC Pallix\nVer. 6.01.70 \nCopyright \u00a9 QMK. All rights reserved.");
    for (int16_t index : {9, 10, 11})
        EXPECT_EQ(TForm1::AboutText(index), u"PC Pallix\nVer. 6.01.70 \nCopyrightQMK. All rights reserved.");
    modal_->Expect(ModalKind::AppMessageBox, u"Ver. 6.01.70", AppOk);
    main_->Ab2Click();
    ASSERT_EQ(modal_->Asked().size(), 1u);
    EXPECT_EQ(modal_->Asked()[0].caption, u"Information");
    EXPECT_EQ(modal_->Asked()[0].buttons, AppButtons::Ok);
}

TEST_F(MainWindowTest, PortAboveEightIsResetAtPaint) {
    Start();
    MainWindowSettings().SetComPortA(9);
    modal_->Expect(ModalKind::AppMessageBox, u"The communication port number is trying to be set to9", AppOk);
    main_->Paint();
    EXPECT_EQ(MainWindowSettings().GetComPortA(), 4);
    EXPECT_TRUE(main_->ComPortsA[3]->Checked());
}

TEST_F(MainWindowTest, SettingsFileThatCannotBeCreatedIsReportedAndLoadingGoesOn) {
    // Something else holds the settings file's name: it is missing and no
    // file can be created in its place.
    std::filesystem::create_directories(Ini());
    const std::u16string unable = u"Unable to access C:\\POSInterface\\PCPallix.ini error no: 21 (Is a directory)\n"
                                  u"            !!! UNABLE TO CONTINUE!!!";
    modal_->Expect(ModalKind::AppMessageBox, u"Can't find PCPallix.ini file", AppOk)
        .Expect(ModalKind::MessageBox, unable, IDOK);
    Start();
    ASSERT_EQ(modal_->Asked().size(), 2u);
    EXPECT_EQ(modal_->Asked()[0].caption, u"Please call QMK for support");
    // The values in memory serve: the defaults, in English.
    EXPECT_EQ(MainWindowSettings().GetSalesDivisor(), 1);
    EXPECT_EQ(MainWindowSettings().GetDateFormat(), "mm/dd/yyyy");
    EXPECT_EQ(Forecast().GetPosFileDirectory(), "C:\\out");
    EXPECT_EQ(CurrentLang().Message(172), u"OK!");
    // The start-up check ends the program.
    EXPECT_EQ(exitCode_, 1);
    EXPECT_FALSE(main_->FirstPaintDone());
}

// A settings file that cannot be written ends the start with one box that
// says so and why, in the installation's language; nothing tells of
// settings kept.
class ReadOnlySettingsTest : public MainWindowTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(ReadOnlySettingsTest, EndsTheStartWithExitCodeOne) {
    InstallLanguages();
    const int16_t language = GetParam();
    IniFile(Ini()).WriteString("Currency", "Setting", "5");
    IniFile(Ini()).WriteString("Language", "Setting", std::to_string(language));
    ASSERT_TRUE(SetReadOnly(Ini(), true));
    SetLanguage(language);
    const std::u16string unable =
        Msg(402) + u" C:\\POSInterface\\PCPallix.ini " + Msg(403) + u" 13 (Permission denied)\n            " + Msg(404);
    SetLanguage(0);
    modal_->Expect(ModalKind::MessageBox, unable, IDOK);
    Start();
    EXPECT_EQ(modal_->Pending(), 0u);
    ASSERT_EQ(modal_->Asked().size(), 1u);
    EXPECT_EQ(modal_->Asked()[0].caption, u"File Write Error");
    EXPECT_EQ(exitCode_, 1);
    EXPECT_FALSE(main_->FirstPaintDone());
    EXPECT_EQ(IniFile(Ini()).ReadString("Currency", "Setting", ""), "5");
    ASSERT_TRUE(SetReadOnly(Ini(), false));
}

INSTANTIATE_TEST_SUITE_P(EnglishAndJapanese, ReadOnlySettingsTest, ::testing::Values(int16_t{0}, int16_t{19}));

}  // namespace
}  // namespace pallix::test
