// The label printer's setup box on the main window: behind the installation
// password, its appearance by the enable box, Test on the typed name, Done
// and Cancel.
#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pcpallix/InstallationPassword.h"
#include "platform/IniFile.h"
#include "tests/common/FtpTestServer.h"
#include "tests/pcpallix/MainWindowTestSupport.h"
#include "tests/ui/KeyboardTestSupport.h"

namespace pallix::test {
namespace {

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr const char16_t kNotFound[] = u"**** Host Name Not Found ****\n**** Check Name and Retry****";

class LabelPrinterSetupTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
        Start();
        IniFile ini(Ini());
        ini.WriteString("GVTS", "Host", "printer.invalid");
        ini.WriteInt("GVTS", "LP2Enabled", 0);
    }
    void Open(bool askPassword) {
        if (askPassword) modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
        main_->LabelPallix21.Click();
    }
    QColor NameColour() const {
        return main_->LP2NameLabel.Widget()->palette().color(QPalette::Active, QPalette::WindowText);
    }
    void ExpectTestBox(const std::u16string& text) {
        modal_->Expect(ModalKind::MessageBox, text, IDOK);
    }
    void CheckLastCaption() {
        ASSERT_FALSE(modal_->Asked().empty());
        EXPECT_EQ(modal_->Asked().back().caption, u"LP2 FTP Connect Test");
    }
};

// The box lies over the docked page; the page must not show through it, and
// its title and check box must be readable on its ground.
TEST_F(LabelPrinterSetupTest, TheBoxHidesThePageBehindIt) {
    Open(true);
    QWidget* box = main_->LP2GroupBox.Widget();
    EXPECT_TRUE(box->autoFillBackground());
    const QColor ground = box->palette().color(QPalette::Active, QPalette::Window);
    const auto apart = [&ground](const QColor& c) {
        return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
               std::abs(c.blue() - ground.blue());
    };
    for (QWidget* text : {box, main_->LP2CheckBox.Widget()})
        EXPECT_GT(apart(text->palette().color(QPalette::Active, QPalette::WindowText)), 255);
    main_->LP2CheckBox.Click();
    EXPECT_GT(apart(NameColour()), 255) << "the yellow name label on the box's ground";
}

TEST_F(LabelPrinterSetupTest, OpensBehindThePasswordWithTheStoredValues) {
    main_->Settings.Click();
    EXPECT_TRUE(main_->LabelPallix21.Enabled());
    modal_->Expect(ModalKind::Password, u"", IDCANCEL);
    main_->LabelPallix21.Click();
    EXPECT_FALSE(main_->LP2GroupBox.Visible());

    Open(true);
    ASSERT_TRUE(main_->LP2GroupBox.Visible());
    EXPECT_EQ(main_->LP2GroupBox.Caption(), u"Label Pallix 2 Setup");
    EXPECT_EQ(main_->LP2CheckBox.Caption(), u"Label Pallix 2 Enable");
    EXPECT_EQ(main_->LP2NameEdit.Text(), u"printer.invalid");
    EXPECT_EQ(main_->IdFTP1.Host(), "printer.invalid");
    EXPECT_FALSE(main_->LP2CheckBox.Checked());
    EXPECT_EQ(main_->LP2NameLabel.Caption(), u"No Label Pallix 2");
    EXPECT_EQ(NameColour(), QColor(255, 0, 0));
    EXPECT_FALSE(main_->LP2NameEdit.Visible());

    main_->LP2CheckBox.Click();
    EXPECT_TRUE(MainWindowSettings().GetLP2Enabled());
    EXPECT_EQ(main_->LP2NameLabel.Caption(), u"Label Pallix 2 Name");
    EXPECT_EQ(NameColour(), QColor(255, 255, 0));
    EXPECT_TRUE(main_->LP2NameEdit.Visible());
    EXPECT_TRUE(main_->LP2NameEdit.Enabled());
}

TEST_F(LabelPrinterSetupTest, CancelKeepsTheFlagInMemoryOnlyAndReopeningReadsTheFile) {
    const std::string before = FileText(Ini());
    Open(true);
    main_->LP2CheckBox.Click();
    main_->LP2NameEdit.SetText(u"elsewhere");
    main_->LP2CancelClick();
    EXPECT_FALSE(main_->LP2GroupBox.Visible());
    EXPECT_TRUE(MainWindowSettings().GetLP2Enabled()) << "the data transfer page enables its label buttons";
    EXPECT_EQ(FileText(Ini()), before) << "Cancel writes nothing";

    Open(false);  // the password was given once
    EXPECT_FALSE(MainWindowSettings().GetLP2Enabled());
    EXPECT_FALSE(main_->LP2CheckBox.Checked());
    EXPECT_EQ(main_->LP2NameEdit.Text(), u"printer.invalid");
}

TEST_F(LabelPrinterSetupTest, DoneWritesTheNameAndTheFlag) {
    Open(true);
    main_->LP2CheckBox.Click();
    main_->LP2NameEdit.SetText(u"lp2.kitchen");
    main_->LP2Done.Click();
    EXPECT_FALSE(main_->LP2GroupBox.Visible());
    IniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("GVTS", "Host"), "lp2.kitchen");
    EXPECT_EQ(ini.ReadInt("GVTS", "LP2Enabled", 0), 1);
    EXPECT_EQ(main_->IdFTP1.Host(), "lp2.kitchen");
    EXPECT_TRUE(MainWindowSettings().GetLP2Enabled());
}

// The box takes the keyboard when it opens: Space ticks its box, Tab goes
// round its controls, Enter on Done saves; Escape is its Cancel; the
// keyboard goes back to the page when it closes.
TEST_F(LabelPrinterSetupTest, TheBoxTakesTheKeyboard) {
    QApplication::setActiveWindow(main_->Window());
    const auto press = [](Qt::Key key, const QString& text = {}) {
        ASSERT_TRUE(PressAndRelease(key, text)) << "the keyboard is nowhere";
    };
    const auto keyboardIn = [](const Control& control) { return HasKeyboard(control.Widget()); };
    const auto keyboardOnThePage = [this] {
        return main_->CurrentPage != nullptr && HasKeyboard(main_->CurrentPage->Window());
    };
    Open(true);
    ASSERT_TRUE(main_->LP2GroupBox.Visible());
    EXPECT_TRUE(keyboardIn(main_->LP2CheckBox));
    press(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(main_->LP2CheckBox.Checked());
    const std::vector<const Control*> ring = {&main_->LP2NameEdit, &main_->LP2Done, &main_->Test,
                                              &main_->LP2Cancel, &main_->LP2CheckBox};
    for (const Control* control : ring) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(keyboardIn(*control)) << control->Widget()->metaObject()->className();
    }
    press(Qt::Key_Escape);
    EXPECT_FALSE(main_->LP2GroupBox.Visible());
    EXPECT_TRUE(keyboardOnThePage());

    Open(false);
    press(Qt::Key_Space, QStringLiteral(" "));
    press(Qt::Key_Tab);
    ASSERT_TRUE(keyboardIn(main_->LP2NameEdit));
    main_->LP2NameEdit.SelectAll();
    for (const char c : std::string("lp2")) press(static_cast<Qt::Key>(std::toupper(c)), QString(QChar(c)));
    press(Qt::Key_Tab);
    ASSERT_TRUE(keyboardIn(main_->LP2Done));
    press(Qt::Key_Return);
    EXPECT_FALSE(main_->LP2GroupBox.Visible());
    EXPECT_EQ(IniFile(Ini()).ReadString("GVTS", "Host"), "lp2");
    EXPECT_TRUE(keyboardOnThePage());
}

// The settings file holds its text in the ANSI code page: a name typed with
// an accent is stored there as such and comes back unchanged.
TEST_F(LabelPrinterSetupTest, ANameWithAnAccentIsStoredInTheCodePage) {
    Open(true);
    main_->LP2CheckBox.Click();
    main_->LP2NameEdit.SetText(u"imprimante-\u00e9t\u00e9");
    main_->LP2Done.Click();
    EXPECT_EQ(IniFile(Ini()).ReadString("GVTS", "Host"), "imprimante-\xe9t\xe9");
    main_->LP2NameEdit.SetText(u"");
    Open(false);
    EXPECT_EQ(main_->LP2NameEdit.Text(), u"imprimante-\u00e9t\u00e9");
}

TEST_F(LabelPrinterSetupTest, TestChecksTheTypedNameBeforeDone) {
    if (!testutil::HavePyftpdlib()) GTEST_SKIP() << "no pyftpdlib";
    std::filesystem::create_directories(root_ / "printer");
    testutil::FtpServer server(root_ / "printer", "lp2-user", "tq5wzb");
    ASSERT_GT(server.Port(), 0);
    Open(true);
    main_->LP2CheckBox.Click();

    // A name that cannot be found: the settings keep the stored name.
    main_->LP2NameEdit.SetText(u"no-such-printer.invalid");
    ExpectTestBox(kNotFound);
    main_->Test.Click();
    CheckLastCaption();
    EXPECT_FALSE(main_->IdFTP1.TestInteractive());
    EXPECT_EQ(IniFile(Ini()).ReadString("GVTS", "Host"), "printer.invalid");

    // The test connects where [GVTS] Port says, also before any transfer.
    IniFile(Ini()).WriteInt("GVTS", "Port", server.Port());
    main_->LP2NameEdit.SetText(u"127.0.0.1");
    ExpectTestBox(u"Host Name Found\nConnected to LP2 FTP");
    main_->Test.Click();
    CheckLastCaption();

    // A transfer that failed on a port nobody listens on leaves that port
    // to no later test: the next one takes the setting as it stands.
    {
        IniFile ini(Ini());
        ini.WriteString("GVTS", "Host", "127.0.0.1");
        ini.WriteInt("GVTS", "Port", 1);
        ini.WriteString("GVTS", "Username", "lp2-user");
        ini.WriteString("GVTS", "Password", "tq5wzb");
    }
    modal_->Expect(ModalKind::MessageBox, u"Host Name Not Found\nCheck Settings and Retry", IDOK);
    main_->FTPRenameFiles();
    IniFile(Ini()).WriteInt("GVTS", "Port", server.Port());
    ExpectTestBox(u"Host Name Found\nConnected to LP2 FTP");
    main_->Test.Click();
    CheckLastCaption();

    // The quiet test shows nothing when the printer is found.
    main_->SetFtpTestInteractive(false);
    main_->TestFTP();
    EXPECT_EQ(modal_->Pending(), 0u);
}

}  // namespace
}  // namespace pallix::test
