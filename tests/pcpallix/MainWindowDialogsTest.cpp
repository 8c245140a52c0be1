// The main window's keys and start-up edges, its Settings menu for commands
// not in this build, and the POS file folder dialog.

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QMenuBar>
#include <QTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pcpallix/YRQStatusView.h"
#include "core/LangTrans.h"
#include "pcpallix/InstallationPassword.h"
#include "pcpallix/MainWindowCaptions.h"
#include "pcpallix/TYRQStatusDlg.h"
#include "languages/LanguageFactory.h"
#include "ui/QtText.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "tests/pcpallix/MainWindowTestSupport.h"
#include "tests/ui/KeyboardTestSupport.h"
#include "ui/Application.h"

namespace pallix::test {
namespace {

namespace fs = std::filesystem;

// A function key typed on a control of the schedule page reaches the page's
// own check first; the page leaves only when its schedule is valid.
TEST_F(MainWindowTest, FunctionKeyOnTheScheduleWaitsForItsCheck) {
    Start();
    Edit field(schedule_);
    schedule_.KeyPreview = true;
    schedule_.OnKeyDown = [this](uint16_t& key, unsigned) {
        if (key < VK_F2 || key > VK_F7 || schedule_.ValidateSchedule() > 0) return;
        schedule_.SaveLaborCfg();
        main_->SelectTabByKey(key);
        key = 0;
    };
    schedule_.validation = 2;
    field.SendKeyDown(VK_F4);
    EXPECT_EQ(main_->TabControl1.TabIndex(), 0);
    EXPECT_EQ(main_->CurrentPage, &schedule_);
    EXPECT_FALSE(halfHour_.Visible());
    EXPECT_EQ(schedule_.saved, 0);

    schedule_.validation = 0;
    field.SendKeyDown(VK_F4);
    EXPECT_EQ(main_->TabControl1.TabIndex(), 2);
    EXPECT_EQ(main_->CurrentPage, &halfHour_);
    EXPECT_EQ(schedule_.saved, 1);
    // A key that no page took (the main window itself has the focus).
    main_->SendKeyDown(VK_F7);
    EXPECT_EQ(main_->TabControl1.TabIndex(), 5);
    EXPECT_EQ(main_->CurrentPage, &transfer_);
}

// The POS file folder is 8-bit text in the settings file (here "Café").
TEST_F(MainWindowTest, StartUpFindsAPosFolderWithAnAnsiName) {
    IniFile(Ini()).WriteString("POS File Directory", "Path", "C:\\Caf\xe9\\out");
    fs::create_directories(root_ / "Caf\xc3\xa9" / "out");
    Start(/*withPosFolder=*/false);
    EXPECT_EQ(exitCode_, -1);
    EXPECT_TRUE(main_->FirstPaintDone());
    EXPECT_FALSE(fs::exists(root_ / "Caf\xc3\xa9" / "out" / "OutTest.txt"));
}

// A paint that arrives while a box of the first paint is open runs nothing:
// the start-up check is not repeated.
TEST_F(MainWindowTest, NestedPaintDuringTheFirstPaintRunsNothing) {
    struct PaintingModal : ModalService {
        TForm1* main = nullptr;
        int asked = 0;
        ModalAnswer Ask(const ModalRequest&) override {
            if (++asked == 1) main->Paint();
            return ModalAnswer{IDOK, {}, {}};
        }
    } painting;
    painting.main = main_.get();
    SetModalService(&painting);
    Start(/*withPosFolder=*/false);
    SetModalService(modal_.get());
    EXPECT_EQ(painting.asked, 1);
    EXPECT_EQ(exitCode_, 1);
    EXPECT_FALSE(main_->FirstPaintDone());
}

TEST_F(MainWindowTest, LabelPrinterSetupIsOfferedInTheSettingsMenu) {
    Start();
    main_->Settings.Click();
    EXPECT_TRUE(main_->LabelPallix21.Enabled());
    EXPECT_FALSE(main_->LP2GroupBox.Visible());
}

// An open help box follows a tab click to the new page; a function key
// leaves it as it is; after Done no page refills it.
TEST_F(MainWindowTest, HelpBoxFollowsTabClicksOnly) {
    Start();
    help_.ShowHelpPage([](uint16_t line) { return line == 0 ? std::u16string(u"Schedule") : std::u16string(); });
    ASSERT_EQ(help_.IsHelpOpen(), 1);
    EXPECT_TRUE(main_->TabControl1.SelectTab(2));
    EXPECT_FALSE(help_.Visible());
    EXPECT_EQ(productMix_.helped + names_.helped, 0);
    EXPECT_TRUE(main_->TabControl1.SelectTab(3));
    EXPECT_EQ(productMix_.helped, 1);
    main_->SelectTabByKey(VK_F3);
    EXPECT_EQ(names_.helped, 0);
    help_.HelpBoxDoneClick();
    EXPECT_EQ(help_.IsHelpOpen(), 0);
    EXPECT_TRUE(main_->TabControl1.SelectTab(5));
    EXPECT_EQ(transfer_.helped, 0);
}

// A page of steps longer than the box opens at its first step, the rest a
// scroll away.
TEST_F(MainWindowTest, HelpBoxOpensAtItsFirstLine) {
    Start();
    help_.ShowHelpPage([](uint16_t line) {
        if (line == 0) return std::u16string(u"Steps");
        return line <= 40 ? u"Step " + Utf8ToWide(std::to_string(line)) : std::u16string();
    });
    QApplication::processEvents();
    auto* memo = qobject_cast<QTextEdit*>(help_.HelpBoxMemo.Widget());
    ASSERT_NE(memo, nullptr);
    ASSERT_GT(memo->verticalScrollBar()->maximum(), 0) << "the steps are more than the box shows";
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    EXPECT_EQ(memo->cursorForPosition(QPoint(4, 4)).block().text(), QStringLiteral("Step 1"));
    EXPECT_EQ(help_.HelpBoxMemo.LineCount(), 40);
}

// The pages fill the client area under the tab strip, whatever size limits
// they have as windows of their own.
TEST_F(MainWindowTest, PagesFillTheClientAreaUnderTheTabs) {
    transfer_.SetSizeConstraints(798, 598, 800, 605);
    Start();
    for (const Form* page : {static_cast<const Form*>(&schedule_), static_cast<const Form*>(&transfer_)}) {
        EXPECT_EQ(page->Width(), main_->ClientWidth()) << WideToUtf8(page->Caption());
        EXPECT_EQ(page->Top() + page->Height(), main_->ClientHeight()) << WideToUtf8(page->Caption());
    }
}

// A menu bar in a taller script leaves the client area as designed: the
// window grows with its bar.
TEST_F(MainWindowTest, ATallerMenuBarKeepsTheClientArea) {
    Start();
    QApplication::processEvents();
    ASSERT_EQ(main_->ClientWidth(), 792);
    ASSERT_EQ(main_->ClientHeight(), 556);
    auto* bar = main_->Window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const int before = main_->Height();
    QFont taller = bar->font();
    taller.setPointSizeF(taller.pointSizeF() * 2);
    bar->setFont(taller);
    QApplication::processEvents();
    EXPECT_GT(main_->Height(), before);
    EXPECT_EQ(main_->ClientWidth(), 792);
    EXPECT_EQ(main_->ClientHeight(), 556);
    EXPECT_EQ(schedule_.Top() + schedule_.Height(), 556);
}

bool KeyboardIn(const Control& control) {
    QApplication::processEvents();  // the window shown is activated
    return HasKeyboard(control.Widget());
}

// The help box opened takes the keyboard on Done: Enter closes it.
TEST_F(MainWindowTest, HelpBoxTakesTheKeyboardOnDone) {
    Start();
    help_.ShowHelpPage([](uint16_t line) { return line == 0 ? std::u16string(u"Schedule") : std::u16string(); });
    EXPECT_TRUE(KeyboardIn(help_.HelpBoxDone));
    EXPECT_TRUE(PressAndRelease(Qt::Key_Return));
    EXPECT_FALSE(help_.Visible());
    EXPECT_EQ(help_.IsHelpOpen(), 0);
}

// The status dialog of the end-of-day run takes the keyboard when it opens;
// its OK button gets it once it can be pressed, and Enter closes the dialog.
TEST(YRQStatusDialog, TakesTheKeyboardAndGivesItToOk) {
    TYRQStatusDlg dialog;
    YRQStatusView view(dialog);
    view.Show();
    view.SetOkVisible(false);
    EXPECT_TRUE(KeyboardIn(dialog.ListBox1));
    view.SetOkEnabled(false);
    view.SetOkVisible(true);
    EXPECT_TRUE(KeyboardIn(dialog.ListBox1)) << "OK cannot be pressed yet";
    view.SetOkEnabled(true);
    EXPECT_TRUE(KeyboardIn(dialog.OKButton));
    EXPECT_TRUE(PressAndRelease(Qt::Key_Return));
    EXPECT_FALSE(dialog.Visible());
}

// While it is up it is the program's modal window: clicks on the send page
// behind it go nowhere. Enter and Escape close it once OK can be pressed,
// with the keyboard anywhere in it; before that they do nothing.
TEST(YRQStatusDialog, IsModalAndEnterOrEscapeCloseIt) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        TYRQStatusDlg dialog;
        YRQStatusView view(dialog);
        view.Show();
        view.SetOkVisible(false);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), dialog.Window());
        ASSERT_TRUE(KeyboardIn(dialog.ListBox1));
        EXPECT_TRUE(PressAndRelease(key));
        EXPECT_TRUE(dialog.Visible()) << "the run is still going";
        view.SetOkVisible(true);
        view.SetOkEnabled(true);
        dialog.ListBox1.SetFocus();
        EXPECT_TRUE(PressAndRelease(key));
        EXPECT_FALSE(dialog.Visible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Escape closes the help box as Done does, wherever its keyboard is: on
// Done, where it opens, or in the steps the manager scrolled through.
class HelpBoxEscapeTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HelpBoxEscapeTest, EscapeClosesTheHelpBox) {
    const bool inSteps = GetParam();
    Start();
    help_.ShowHelpPage([](uint16_t line) { return line < 3 ? u"Step " + std::u16string(1, u'0' + line) : std::u16string(); });
    ASSERT_EQ(help_.IsHelpOpen(), 1);
    ASSERT_TRUE(KeyboardIn(help_.HelpBoxDone));
    if (inSteps) {
        help_.HelpBoxMemo.SetFocus();
        ASSERT_TRUE(KeyboardIn(help_.HelpBoxMemo));
    }
    EXPECT_TRUE(PressAndRelease(Qt::Key_Escape));
    EXPECT_FALSE(help_.Visible());
    EXPECT_EQ(help_.IsHelpOpen(), 0);
}

INSTANTIATE_TEST_SUITE_P(OnDoneAndInTheSteps, HelpBoxEscapeTest, ::testing::Bool());

// Closed by the window manager (its close box), the help box is closed for
// good: neither a tab change nor the Exit question brings it back.
TEST_F(MainWindowTest, HelpBoxClosedByTheWindowManagerStaysClosed) {
    Start();
    help_.ShowHelpPage([](uint16_t line) { return line == 0 ? std::u16string(u"Schedule") : std::u16string(); });
    ASSERT_EQ(help_.IsHelpOpen(), 1);
    QCloseEvent close;
    QApplication::sendEvent(help_.Window(), &close);
    EXPECT_FALSE(help_.Visible());
    EXPECT_EQ(help_.IsHelpOpen(), 0);
    EXPECT_TRUE(main_->TabControl1.SelectTab(3));
    EXPECT_EQ(productMix_.helped, 0);
    EXPECT_FALSE(help_.Visible());
}

// Every row of the caption table reaches a control of the main window, and
// the port items of the first communication submenu take theirs.
TEST_F(MainWindowTest, EveryCaptionOfTheTableFindsItsControl) {
    Start();
    for (const MainCaption& c : MainWindowCaptions())
        EXPECT_TRUE(main_->SetMainCaption(c.control, c.text)) << c.control;
    EXPECT_TRUE(main_->SetMainCaption("Comport31", u"Puerto 3"));
    EXPECT_EQ(main_->ComPortsA[2]->Caption(), u"Puerto 3");
    EXPECT_EQ(main_->ComPortsB[2]->Caption(), u"Com port &3");
    EXPECT_EQ(main_->ComPortsC[2]->Caption(), u"Com port &3");
    EXPECT_TRUE(main_->SetMainCaption("Warmer42", u"PHU 4"));
    EXPECT_EQ(main_->CopyWarmerItems[3]->Caption(), u"PHU 4");
    EXPECT_FALSE(main_->PurgePOSFileSetting1.Visible());
}

// The catalogue's captions reach the menus and the tabs; the tabs keep the
// page shown.
TEST_F(MainWindowTest, CatalogueCaptionsReachTheMenusAndTabs) {
    Start();
    ASSERT_TRUE(main_->TabControl1.SelectTab(3));
    main_->ApplyCatalogueCaptions();
    EXPECT_EQ(main_->File1.Caption(), u"&File");
    ASSERT_NE(main_->FindItem("Warmer93"), nullptr);
    EXPECT_EQ(main_->FindItem("Warmer93")->Caption(), u"PHU 9");
    ASSERT_NE(main_->FindItem("Spanish1"), nullptr);
    EXPECT_EQ(main_->FindItem("Spanish1")->Caption(), u"Espa\u00f1ol (Spanish)");
    const std::vector<std::u16string> tabs = main_->TabControl1.Tabs();
    ASSERT_EQ(tabs.size(), 6u);
    EXPECT_EQ(tabs[1], u"Product Mix");
    EXPECT_EQ(main_->TabControl1.TabIndex(), 3);
    EXPECT_EQ(main_->TabControl1.ChosenFont().pointSizeF(), 10.0);
}

// A catalogue may close its tab captions with a line break; the tab bar
// still gets six tabs, none of them empty, in every language, and German's
// tabs take the smaller type.
TEST_F(MainWindowTest, EveryLanguageGivesSixTabs) {
    Start();
    InstallLanguages();
    for (int16_t index = 0; index < kLanguageCount; ++index) {
        SetLanguage(index);
        main_->ApplyCatalogueCaptions();
        const std::vector<std::u16string> tabs = main_->TabControl1.Tabs();
        ASSERT_EQ(tabs.size(), 6u) << "language " << index;
        for (const auto& tab : tabs) EXPECT_FALSE(tab.empty()) << "language " << index;
        EXPECT_EQ(main_->TabControl1.ChosenFont().pointSizeF(), index == 2 ? 8.0 : 10.0) << "language " << index;
    }
    ReleaseCurrentLang();
    InstallLangFactory(nullptr);
}

// A format file that cannot be read at start brings the Names and Mix page
// forward behind its box: by then every page sits inside the main window.
TEST_F(MainWindowTest, AFormatFileErrorAtStartFindsThePagesDocked) {
    std::ofstream(Folder() / "KPFormat.txt") << "[HALF HOUR SALES]\r\n";
    std::ofstream(Folder() / "KPFormat.bak") << "[HALF HOUR SALES]\r\n";
    struct Page : ForecastView {
        TForm1* main = nullptr;
        void ShowNamesAndMix() override { main->ShowNamesAndMix(); }
    } view;
    view.main = main_.get();
    Forecast().SetView(&view);
    struct DockCheck : ModalService {
        std::vector<TestPage*> pages;
        std::vector<bool> loose;
        int asked = 0;
        ModalAnswer Ask(const ModalRequest& request) override {
            if (request.caption == u"KPFormat File Load Error") {
                ++asked;
                for (TestPage* page : pages) loose.push_back(page->Window()->isWindow());
            }
            return ModalAnswer{AppOk, {}, {}};
        }
    } check;
    check.pages = {&names_, &productMix_, &transfer_};
    SetModalService(&check);
    Start();
    SetModalService(modal_.get());
    Forecast().SetView(nullptr);
    EXPECT_EQ(check.asked, 1);
    EXPECT_EQ(check.loose, std::vector<bool>(3, false));
    EXPECT_TRUE(names_.Visible());
}

// The workbook dialog opens in the stored workbook folder; the chosen file
// gives the folder up to its last backslash and the file name after it.
TEST_F(MainWindowTest, WorkbookDialogOpensInTheStoredFolder) {
    Start();
    fs::create_directories(root_ / "Plans" / "Book.xlsm copy");
    MainWindowSettings().SetGVTSDirectory("C:\\Plans\\");
    bool chosen = false;
    main_->hooks.workbookChosen = [&chosen](bool c) { chosen = c; };
    modal_->Expect(ModalKind::OpenFile, u"", IDOK, {}, root_ / "Plans" / "Book.xlsm copy" / "Book.xlsm");
    main_->GVTS_DirectoryClick();
    ASSERT_EQ(modal_->Asked().size(), 1u);
    EXPECT_EQ(modal_->Asked()[0].initialFolder, root_ / "Plans");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(MainWindowSettings().GetGVTSDirectory(), "C:\\Plans\\Book.xlsm copy\\");
    EXPECT_EQ(MainWindowSettings().GetGVTSFileName(), "Book.xlsm");
    EXPECT_EQ(IniFile(Ini()).ReadString("GVTS", "Directory", ""), "C:\\Plans\\Book.xlsm copy\\");

    modal_->Expect(ModalKind::OpenFile, u"", IDCANCEL).Expect(ModalKind::MessageBox, u"GVTS File not selected", IDOK);
    main_->GVTS_DirectoryClick();
    EXPECT_EQ(modal_->Asked()[1].initialFolder, root_ / "Plans" / "Book.xlsm copy");
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(MainWindowSettings().GetGVTSFlag());
    EXPECT_EQ(MainWindowSettings().GetGVTSDirectory(), "C:\\Plans\\Book.xlsm copy\\");
}

// The chosen workbook is kept, like every name in the settings, as 8-bit
// text in the ANSI code page; the dialog opens in that folder again.
TEST_F(MainWindowTest, WorkbookDialogKeepsTheNamesInTheCodePage) {
    Start();
    const fs::path folder = root_ / "Plans \u00e9t\u00e9";
    fs::create_directories(folder);
    main_->hooks.workbookChosen = [](bool) {};
    modal_->Expect(ModalKind::OpenFile, u"", IDOK, {}, folder / "Semaine \u00e9t\u00e9.xls");
    main_->GVTS_DirectoryClick();
    EXPECT_EQ(MainWindowSettings().GetGVTSDirectory(), "C:\\Plans \xe9t\xe9\\");
    EXPECT_EQ(MainWindowSettings().GetGVTSFileName(), "Semaine \xe9t\xe9.xls");
    EXPECT_EQ(IniFile(Ini()).ReadString("GVTS", "Directory", ""), "C:\\Plans \xe9t\xe9\\");
    modal_->Expect(ModalKind::OpenFile, u"", IDOK, {}, folder / "Semaine \u00e9t\u00e9.xls");
    main_->GVTS_DirectoryClick();
    ASSERT_EQ(modal_->Asked().size(), 2u);
    EXPECT_EQ(modal_->Asked()[1].initialFolder, folder);
}

// The end-of-day status dialog's title is the catalogue's row, in the
// language shown when it opens.
TEST_F(PCPallixTreeTest, StatusDialogTitleSpeaksTheLanguageShown) {
    TYRQStatusDlg dialog;
    InstallLanguages();
    SetLanguage(2);
    dialog.Show();
    EXPECT_EQ(dialog.Label1.Caption(), u"YRQ-Statusbericht");
    EXPECT_EQ(dialog.Caption(), u"YRQ-Statusbericht");
    dialog.Hide();
}

// Every line the end-of-day run reports, in every language, is read in the
// status dialog without scrolling sideways: a line wider than the list goes
// on in the entries below it, its words whole and in order.
TEST_F(PCPallixTreeTest, StatusDialogLinesFitItsWidthInEveryLanguage) {
    InstallLanguages();
    std::vector<uint16_t> numbers{259, 258};
    for (uint32_t code = 0; code < 32; ++code)
        if (const auto messages = EodStatusMessages(code)) numbers.insert(numbers.end(), messages->begin(), messages->end());
    for (int language = 0; language < kLanguageCount; ++language) {
        SetLanguage(static_cast<int16_t>(language));
        TYRQStatusDlg dialog;
        YRQStatusView view(dialog);
        view.Show();
        std::vector<std::u16string> lines{u"Yrq file C:\\Program Files\\Restaurant K\u00fcche\\YRQ Pallix\\YRQeod not found."};
        for (uint16_t n : numbers) lines.push_back(Msg(n));
        for (const std::u16string& line : lines) view.AddLine(line);
        QApplication::processEvents();
        auto* list = static_cast<QListWidget*>(dialog.ListBox1.Widget());
        SCOPED_TRACE(language);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(list->visualItemRect(list->item(i)).width(), list->viewport()->width()) << list->item(i)->text().toStdString();
        // The entries hold the lines' words, nothing lost or reordered.
        QString shown;
        QString written;
        for (int i = 0; i < list->count(); ++i) shown += list->item(i)->text();
        for (const std::u16string& line : lines) written += ToQ(line);
        shown.remove(QRegularExpression(QStringLiteral("\\s")));
        written.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(shown, written);
        dialog.Hide();
    }
}

// The installation password prompt speaks the language shown when the
// program started on both its buttons, not only in its prompt: its Cancel
// is the catalogue's own (the OK button reads "OK" in every language).
TEST_F(PCPallixTreeTest, PasswordPromptCancelSpeaksTheLanguageShown) {
    InstallLanguages();
    struct Case {
        int language;
        std::u16string prompt;
        std::u16string cancel;
    };
    for (const Case& c : {Case{8, u"Введите пароль:", u"Отмена"}, Case{19, u"パスワードを入力：", u"キャンセル"}}) {
        SetLanguage(c.language);
        ScriptedModal modal;
        modal.Expect(ModalKind::Password, u"", IDCANCEL);
        TPasswordDlg dialog;
        dialog.Execute();
        ASSERT_EQ(modal.Asked().size(), 1u) << c.language;
        EXPECT_EQ(modal.Asked()[0].text, c.prompt) << c.language;
        EXPECT_EQ(modal.Asked()[0].cancelText, c.cancel) << c.language;
    }
}

// --- the POS file folder dialog --------------------------------------------

class PosFolderDialogTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        cwd_ = fs::current_path();
        fs::create_directories(root_ / "d" / "Data" / "Sales");
        const std::string drives = "C=" + root_.string() + ";D=" + (root_ / "d").string() +
                                   ";E=" + (root_ / "no medium").string();
        ::setenv("PALLIX_DRIVES", drives.c_str(), 1);
        SetLanguage(0);
        Forecast().SetPosFileDirectory("C:\\out");
        dialog_ = std::make_unique<TForm9>();
        dialog_->FormShow();
    }
    void TearDown() override {
        dialog_.reset();
        std::error_code ec;
        fs::current_path(cwd_, ec);
        MainWindowTest::TearDown();
    }
    std::string StoredFolder() const {
        return IniFile(Ini()).ReadString("POS File Directory", "Path", "(none)");
    }
    std::unique_ptr<TForm9> dialog_;
    fs::path cwd_;
};

TEST_F(PosFolderDialogTest, SaveStoresOutOnTheChosenDrive) {
    EXPECT_EQ(dialog_->CurrentPath(), "C:\\out");
    dialog_->ChooseDrive('D');
    EXPECT_EQ(dialog_->CurrentPath(), "D:\\");
    dialog_->DirectoryListBox1.SetItemIndex(0);  // "Data"
    dialog_->DirectoryListBox1Change();
    EXPECT_EQ(dialog_->CurrentPath(), "D:\\Data");
    modal_->Expect(ModalKind::AppMessageBox, u"Are you sure you want to change the drives", AppOk);
    dialog_->SavePosDirectory();
    EXPECT_EQ(StoredFolder(), "D:\\out");
    EXPECT_EQ(Forecast().GetPosFileDirectory(), "D:\\out");
    EXPECT_TRUE(fs::is_directory(root_ / "d" / "out" / "Special Days"));
    EXPECT_EQ(modal_->Pending(), 0u);
}

// A folder whose name has an accent, kept in the code page in the
// settings: the dialog lists what lies in it.
TEST_F(PosFolderDialogTest, AFolderWithAnAccentListsItsSubfolders) {
    fs::create_directories(root_ / "Sortie Cr\u00e8me" / "R1234567");
    Forecast().SetPosFileDirectory("C:\\Sortie Cr\xe8me");
    dialog_->FormShow();
    EXPECT_EQ(dialog_->DirectoryListBox1.Items(), std::vector<std::u16string>{u"R1234567"});
    dialog_->DirectoryListBox1.SetItemIndex(0);
    dialog_->DirectoryListBox1Change();
    EXPECT_EQ(dialog_->CurrentPath(), "C:\\Sortie Cr\xe8me\\R1234567");
}

// Enter in the path edit saves as the Save button does.
TEST_F(PosFolderDialogTest, CancelInTheConfirmationStoresNothing) {
    dialog_->ChooseDrive('D');
    modal_->Expect(ModalKind::AppMessageBox, u"Are you sure you want to change the drives", AppCancel);
    dialog_->Edit1.SendKeyDown(VK_RETURN);
    EXPECT_EQ(modal_->Pending(), 0u);
    EXPECT_EQ(StoredFolder(), "(none)");
    EXPECT_EQ(Forecast().GetPosFileDirectory(), "C:\\out");
    EXPECT_TRUE(fs::is_directory(root_ / "d" / "out" / "Special Days"));
}

TEST_F(PosFolderDialogTest, AFolderThatCannotBeMadeIsNeverStored) {
    std::ofstream(root_ / "d" / "out") << "a file where the folder should be";
    dialog_->ChooseDrive('D');
    modal_->Expect(ModalKind::AppMessageBox, u"could not be created", AppOk);
    dialog_->SavePosDirectory();
    EXPECT_EQ(StoredFolder(), "(none)");
    EXPECT_EQ(Forecast().GetPosFileDirectory(), "C:\\out");
    EXPECT_EQ(modal_->Pending(), 0u);
}

TEST_F(PosFolderDialogTest, EscapeClosesTheDialogAndStoresNothing) {
    dialog_->Show();
    dialog_->ChooseDrive('D');
    for (QWidget* target : {dialog_->Edit1.Widget(), dialog_->Button1.Widget(), dialog_->DriveComboBox1.Widget(),
                            dialog_->DirectoryListBox1.Widget()}) {
        dialog_->Show();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_FALSE(dialog_->Visible());
    }
    EXPECT_EQ(StoredFolder(), "(none)");
    EXPECT_EQ(modal_->Asked().size(), 0u);
}

TEST_F(PosFolderDialogTest, AnInaccessibleDriveKeepsThePreviousOne) {
    modal_->Expect(ModalKind::AppMessageBox, u"The drive selected is not accessible.", AppOk);
    dialog_->ChooseDrive('E');
    EXPECT_EQ(dialog_->ListDrive(), 'C');
    EXPECT_EQ(dialog_->DriveComboBox1.Text(), u"C:");
    EXPECT_EQ(dialog_->CurrentPath(), "C:\\out");
    ASSERT_EQ(modal_->Asked().size(), 1u);
    EXPECT_EQ(modal_->Asked()[0].caption, u"Information");
}

// The currency is chosen behind the password dialog; once it has gone the
// function keys switch the page again without a click first.
TEST_F(MainWindowTest, FunctionKeysSwitchThePageAfterACurrencyChange) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    Start();
    {
        int argc = 0;
        Application application(argc, nullptr);  // the real dialogs
        application.SetMainForm(*main_);
        main_->SetFocus();
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() != main_->Window()) GTEST_SKIP() << "this platform does not activate windows";
        test::DialogTypist typist(QStringLiteral("quorb"));
        main_->CurrencyItems[2]->Click();
        QCoreApplication::processEvents();
        EXPECT_EQ(MainWindowSettings().GetCurrencyIndex(), 2);
        EXPECT_TRUE(test::PressKeyWhereTheKeyboardIs(Qt::Key_F4));
        EXPECT_EQ(main_->TabControl1.TabIndex(), 2);
        EXPECT_EQ(main_->CurrentPage, &halfHour_);
        // Once unlocked no dialog comes, and the keys stay with the window.
        main_->CurrencyItems[0]->Click();
        EXPECT_TRUE(test::PressKeyWhereTheKeyboardIs(Qt::Key_F3));
        EXPECT_EQ(main_->TabControl1.TabIndex(), 1);
    }
    SetModalService(modal_.get());
}

struct StoredCurrency {
    const char* stored;  // nullptr: no [Currency] Setting yet
    std::size_t checked;
};
void PrintTo(const StoredCurrency& c, std::ostream* os) { *os << "stored " << (c.stored != nullptr ? c.stored : "none"); }

class CurrencyMarkTest : public MainWindowTest, public ::testing::WithParamInterface<StoredCurrency> {
protected:
    // The one checked item of the Currency menu (-1: none, -2: several).
    int CheckedCurrency() const {
        int found = -1;
        for (std::size_t i = 0; i < main_->CurrencyItems.size(); ++i)
            if (main_->CurrencyItems[i]->Checked()) found = found == -1 ? static_cast<int>(i) : -2;
        return found;
    }
};

// The stored currency's item is checked from the first paint on, stays
// checked when the password is refused and moves with an accepted choice.
TEST_P(CurrencyMarkTest, MenuShowsTheStoredCurrency) {
    const StoredCurrency c = GetParam();
    if (c.stored != nullptr) IniFile(Ini()).WriteString("Currency", "Setting", c.stored);
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    Start();
    const int stored = static_cast<int>(c.checked);
    EXPECT_EQ(CheckedCurrency(), stored);

    modal_->Expect(ModalKind::Password, u"", IDCANCEL);
    main_->CurrencyItems[7]->Click();
    EXPECT_EQ(CheckedCurrency(), stored);
    modal_->Expect(ModalKind::Password, u"", IDOK, u"QUORB").Expect(ModalKind::MessageBox, u"Check Password", IDOK);
    main_->CurrencyItems[7]->Click();
    EXPECT_EQ(CheckedCurrency(), stored);

    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    main_->CurrencyItems[7]->Click();
    EXPECT_EQ(CheckedCurrency(), 7);
    main_->Paint();
    EXPECT_EQ(CheckedCurrency(), 7);
    EXPECT_EQ(modal_->Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(StoredIndexes, CurrencyMarkTest,
                         ::testing::Values(StoredCurrency{nullptr, 0}, StoredCurrency{"2", 2},
                                           StoredCurrency{"64", 64}, StoredCurrency{"98", 0}));

}  // namespace
}  // namespace pallix::test
