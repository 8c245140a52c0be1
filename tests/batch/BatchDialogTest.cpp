// The batch converter's dialog driven offscreen in a temporary installation
// against the tests' FTP server.

#include "batch/forms/TBatchPCPallixDlg.h"
#include "batch/BatchRun.h"
#include "batch/BatchSettings.h"
#include "batch/BatchUpload.h"
#include "batch/BatchWork.h"
#include "forecast/ConvertToPOS.h"
#include "forecast/ForecastFile.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/StagedWrites.h"

#include "tests/batch/BatchTestSupport.h"
#include "tests/common/FailingSync.h"
#include "tests/common/FtpTestServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>
#include <QWindow>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include <gtest/gtest.h>
#include <grp.h>

using namespace pallix;
using namespace batchtest;

namespace {

const std::vector<Sold> kDay1{{"Burger", 30, 1}, {"Fries", 20, 1}, {"Burger", 50, 2}, {"Nuggets", 40, 2}};
const std::vector<Sold> kDay2{{"Burger", 31, 1}, {"Onion", 5, 2}, {"Nuggets", 41, 2}};
const std::vector<Sold> kNewProduct{{"Burger", 3, 1}, {"Mystery", 9, 2}};

// How often `text` holds `part`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A box on screen runs its own event loop until it is answered; meanwhile
// the window system has the windows beneath it redrawn. This service lets
// that happen before `answers` answers.
class BoxWithItsOwnLoop : public ModalService {
public:
    explicit BoxWithItsOwnLoop(ModalService& answers) : answers_(answers), previous_(&Modal()) {
        SetModalService(this);
    }
    ~BoxWithItsOwnLoop() override { SetModalService(previous_); }
    BoxWithItsOwnLoop(const BoxWithItsOwnLoop&) = delete;
    BoxWithItsOwnLoop& operator=(const BoxWithItsOwnLoop&) = delete;

    ModalAnswer Ask(const ModalRequest& request) override {
        for (int round = 0; round < 10; ++round) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible()) window->repaint();
            QCoreApplication::processEvents();
        }
        return answers_.Ask(request);
    }

private:
    ModalService& answers_;
    ModalService* previous_;
};

class BatchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testutil::HavePyftpdlib()) GTEST_SKIP() << "pyftpdlib missing";
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.text);
        };
        ftpRoot_ = inst_.root / "ftp";
        lumdir_ = ftpRoot_ / "home/xwftp/lumdir";
        fs::create_directories(lumdir_ / "R0000001");
        fs::create_directories(lumdir_ / "R0000002");
    }

    void StartServer(const std::string& user = "xwftp", const std::string& password = "jzq",
                     const std::string& drop = {}, const std::vector<std::string>& flags = {}) {
        server_ = std::make_unique<testutil::FtpServer>(ftpRoot_, user, password, drop, fs::path(), flags);
        ASSERT_GT(server_->Port(), 0);
        inst_.CentralServer(server_->Port());
    }

    // Two restaurants: the first with two days, the second with one day
    // and one forecast naming a new product.
    void TwoRestaurants() {
        inst_.Export(1, 2016, 5, 12, kDay1);
        inst_.Export(1, 2016, 5, 13, kDay2, true);
        inst_.Export(2, 2016, 5, 12, kDay1);
        inst_.Export(2, 2016, 5, 13, kNewProduct);
    }

    // Shows the dialog and lets it run until its steps are done or it ends
    // the program; returns the exit code of a click on the button then.
    std::optional<int> RunDialog(bool click = true) {
        TBatchPCPallixDlg dlg;
        std::optional<int> exitCode;
        dlg.exitProgram = [&exitCode](int code) { exitCode = code; };
        dlg.Show();
        QElapsedTimer ceiling;
        ceiling.start();
        while (dlg.Run().step < 5 && !exitCode && ceiling.elapsed() < 240000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        lines_ = dlg.ListBox1.Items();
        labelsNew_ = dlg.Label1.Visible() && dlg.Label2.Visible();
        endShown_ = dlg.Label3.Visible() && dlg.Label4.Visible();
        button_ = dlg.OKBtn.Caption();
        if (!exitCode && click) dlg.OKBtn.Click();
        dlg.Hide();
        return exitCode;
    }

    bool HasLine(std::u16string_view text) const {
        for (const auto& l : lines_)
            if (l == text) return true;
        return false;
    }

    std::string History() const { return Slurp(inst_.program / "BatchHistory.txt"); }

    // The upload step alone, as a run starts it, telling `sink`.
    batch::UploadContext UploadAlone(batch::BatchSink& sink) const {
        batch::UploadContext context;
        context.posFolder = inst_.pos;
        context.login = batch::ReadCentralFtpLogin(inst_.program / "CmdLinePCPallix.ini",
                                                   inst_.program / "PCPallixDefaults.ini");
        context.sink = &sink;
        context.workFolder = inst_.program / "BatchWork";
        return context;
    }

    // Runs the dialog's steps up to the build, the build with `fault` in
    // force (the failing sync and the crash probe are cleared after it),
    // then the upload: the run must end as one that did not send it all.
    void RunWithTheBuildFaulted(const std::function<void()>& fault) {
        TBatchPCPallixDlg dlg;
        std::optional<int> exitCode;
        dlg.exitProgram = [&exitCode](int code) { exitCode = code; };
        auto& run = dlg.Run();
        while (run.step < 3) ASSERT_FALSE(run.RunStep().has_value());
        fault();
        const std::optional<int> built = run.RunStep();
        StagedWrites::SetCrashProbe(nullptr);
        FileSystemSync::SetSyncCall(nullptr);
        ASSERT_FALSE(built.has_value());
        ASSERT_FALSE(run.RunStep().has_value());
        EXPECT_EQ(dlg.Label3.Caption(), u"Not All Files Sent - See BatchHistory.txt");
        dlg.OKBtn.Click();
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_EQ(*exitCode, batch::kExitNotAllSent);
    }

    // The exports of twenty restaurants over ten days, and `dlg` shown on
    // screen, its steps not run. Shown means painted once: the window
    // system's expose comes after the window reports itself exposed, and
    // until it has come a repaint paints nothing.
    void ShowWithTwoHundredForecasts(TBatchPCPallixDlg& dlg);

    Installation inst_;
    ScriptedModal modal_;
    fs::path ftpRoot_, lumdir_;
    std::unique_ptr<testutil::FtpServer> server_;
    std::vector<std::u16string> lines_;
    bool labelsNew_ = false, endShown_ = false;
    std::u16string button_;
};

TEST_F(BatchDialogTest, TwoRestaurantsBuiltSentAndANewProductSetAside) {
    StartServer();
    TwoRestaurants();
    const std::optional<int> code = RunDialog();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 33);
    EXPECT_TRUE(labelsNew_);
    EXPECT_TRUE(endShown_);
    EXPECT_EQ(button_, u"OK");
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.front(), u"All Converted Files Sent to the Server");

    // The server holds every file byte for byte, listed in upload order.
    const std::string format = ExpectedKPFormatPcp(630);
    const fs::path r1 = lumdir_ / "R0000001", r2 = lumdir_ / "R0000002";
    EXPECT_EQ(Names(r1), (std::vector<std::string>{"160512.pcp", "160513.pcp", "KPFormat.pcp", "list.txt"}));
    EXPECT_EQ(Slurp(r1 / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1));
    EXPECT_EQ(Slurp(r1 / "160513.pcp"), ExpectedDayPcp(5, "Fri0513", kDay2));
    EXPECT_EQ(Slurp(r1 / "KPFormat.pcp"), format);
    EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\n160513.pcp\nKPFormat.pcp\n");
    EXPECT_EQ(Names(r2), (std::vector<std::string>{"160512.pcp", "KPFormat.pcp", "list.txt"}));
    EXPECT_EQ(Slurp(r2 / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1));
    EXPECT_EQ(Slurp(r2 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");

    // Locally: "PCP" folders empty, the built forecasts' "convert" copies gone.
    for (const char* r : {"R0000001", "R0000002"}) EXPECT_TRUE(Names(inst_.pos / r / "PCP").empty()) << r;
    EXPECT_TRUE(Names(inst_.pos / "R0000001" / "convert").empty());
    // The new product's forecast: in "New Products Found", its restaurant
    // copy gone, its "convert" copy kept for the next run.
    const std::string newName = "KitchenPallix160513Fri.csv";
    EXPECT_TRUE(fs::exists(inst_.pos / "New Products Found" / "R0000002" / newName));
    EXPECT_FALSE(fs::exists(inst_.pos / "R0000002" / newName));
    EXPECT_EQ(Names(inst_.pos / "R0000002" / "convert"), std::vector<std::string>{newName});
    EXPECT_EQ(Slurp(inst_.pos / "New Products Found" / "R0000002" / newName),
              Slurp(inst_.pos / "R0000002" / "convert" / newName));

    const std::string stamp = batch::DateTimeText();
    const std::string history = History();
    for (const std::string& line :
         {stamp + " New products " + newName + " for Rest. No. R0000002",
          stamp + " Transfered     KitchenPallix160512Thu.PCP",
          stamp + " Transfered     KitchenPallix160513Fri.PCP", stamp + " Transfered     KPFormat.PCP"})
        EXPECT_NE(history.find(line + "\r\n"), std::string::npos) << line;
    // One line per file sent: each restaurant's KPFormat.PCP, in the same second.
    std::size_t formats = 0;
    for (std::size_t at = history.find(" Transfered     KPFormat.PCP\r\n"); at != std::string::npos;
         at = history.find(" Transfered     KPFormat.PCP\r\n", at + 1))
        ++formats;
    EXPECT_EQ(formats, 2u) << history;

    // Settings written back for PC Pallix.
    IniFile ini(inst_.program / "PCPallix.ini");
    EXPECT_EQ(ini.ReadString("KP Version", "Flag"), "1");
    EXPECT_EQ(ini.ReadString("KPFormat Update", "Flag"), "0");
}

TEST_F(BatchDialogTest, NothingToDoEndsWithZero) {
    StartServer();
    // A folder without "convert" is passed over; the forecasts the last run
    // left for PC Pallix go, other files of that folder stay.
    Spit(inst_.pos / "Special Days" / "KitchenPallix160512Thu.csv", "x");
    Spit(inst_.pos / "New Products Found" / "KitchenPallix160101Fri.CSV", "old");
    Spit(inst_.pos / "New Products Found" / "notes.txt", "keep");
    fs::remove(inst_.program / "PCPallix.ini");
    const std::optional<int> code = RunDialog();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(endShown_);
    EXPECT_FALSE(labelsNew_);
    EXPECT_EQ(lines_, (std::vector<std::u16string>{u"All Converted Files Sent to the Server", u"Sending PCP Files",
                                                   u"Building Product Mixes", u"Getting Master Product Mix",
                                                   u"History File Opened", u"XWC Files Converted"}));
    IniFile ini(inst_.program / "PCPallix.ini");
    EXPECT_EQ(ini.ReadString("KP Version", "Flag"), "1");
    EXPECT_EQ(ini.ReadString("KPFormat Update", "Flag"), "0");
    EXPECT_EQ(Names(inst_.pos / "New Products Found"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(Names(inst_.pos / "Special Days"), std::vector<std::string>{"KitchenPallix160512Thu.csv"});
}

TEST_F(BatchDialogTest, OlderRecordFormsWhenTheFlagIsOff) {
    StartServer();
    Spit(inst_.program / "PCPallix.ini", "[KP Version]\r\nFlag=0\r\n[KPFormat Update]\r\nFlag=1\r\n");
    inst_.Export(1, 2016, 5, 12, kDay1);
    RunDialog();
    const std::string day = Slurp(lumdir_ / "R0000001" / "160512.pcp");
    EXPECT_NE(day.find(Frame("30,04,00,010,")), std::string::npos);
    EXPECT_EQ(day.find("{55,"), std::string::npos);
    const std::string format = Slurp(lumdir_ / "R0000001" / "KPFormat.pcp");
    EXPECT_EQ(format.substr(0, 4), "{17,");
    EXPECT_NE(format.find("{19,0,00,BURG  ,"), std::string::npos);
    IniFile ini(inst_.program / "PCPallix.ini");
    EXPECT_EQ(ini.ReadString("KP Version", "Flag"), "0");
    EXPECT_EQ(ini.ReadString("KPFormat Update", "Flag"), "0");
}

TEST_F(BatchDialogTest, MasterFileFaultsEndWithOne) {
    const struct {
        const char* file;
        std::string text;  // empty: the file is removed
        std::u16string box;
        std::string told;  // in the box and the history, after the box's words
    } cases[] = {
        {"Ignore.txt", "", u"Ignore File Missing", "Ignore.txt cannot be read"},
        {"KPFormat.txt", "", u"KPFormat File Missing", "KPFormat.txt cannot be read"},
        {"KPFormat.txt", "[PRODUCT MIX]\r\n", u"Bad KPFormat", "KPFormat.txt line 1 is not [PRODUCT MIX AND SALES]"},
        {"KPFormat.txt", "[PRODUCT MIX AND SALES]\r\n", u"Bad Half Hour Sales",
         "KPFormat.txt line 50 is not [HALF HOUR SALES]"},
        {"KPFormat.txt", [] {
             std::string t = KPFormatText();
             std::size_t at = 0;
             for (int line = 1; line < 37; ++line) at = t.find('\n', at) + 1;
             return t.insert(at, std::string(130, 'x') + "\r\n");
         }(),
         u"Bad Half Hour Sales",
         "KPFormat.txt line 37 is longer than 127 characters: it and the lines after it are not read"},
    };
    for (const auto& c : cases) {
        const fs::path file = inst_.program / c.file;
        const std::string kept = Slurp(file);
        if (c.text.empty()) fs::remove(file);
        else Spit(file, c.text);
        modal_.Expect(ModalKind::MessageBox, c.box + u"\n\n", IDOK);
        const std::optional<int> code = RunDialog(false);
        ASSERT_TRUE(code.has_value()) << WideToUtf8(c.box);
        EXPECT_EQ(*code, 1) << WideToUtf8(c.box);
        EXPECT_EQ(modal_.Pending(), 0u);
        ASSERT_FALSE(modal_.Asked().empty());
        EXPECT_NE(WideToUtf8(modal_.Asked().back().text).find(c.told), std::string::npos)
            << WideToUtf8(modal_.Asked().back().text);
        const std::string line = " Stopped        " + WideToUtf8(c.box) + ": ";
        EXPECT_NE(History().find(line), std::string::npos) << History();
        EXPECT_NE(History().find(c.told + "\r\n", History().rfind(line)), std::string::npos) << History();
        Spit(file, kept);
    }
}

TEST_F(BatchDialogTest, AMasterFileBoxHoldsTheRunWhileItIsOpen) {
    StartServer();
    inst_.Export(1, 2016, 5, 12, kDay1);
    fs::remove(inst_.program / "Ignore.txt");
    BoxWithItsOwnLoop box(modal_);
    modal_.Expect(ModalKind::MessageBox, u"Ignore File Missing", IDOK);
    const std::optional<int> code = RunDialog(false);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(modal_.Pending(), 0u);
    // Nothing was built, set aside or sent while the box was open.
    EXPECT_FALSE(HasLine(u"Building Product Mixes"));
    EXPECT_FALSE(HasLine(u"Sending PCP Files"));
    EXPECT_TRUE(fs::exists(inst_.pos / "R0000001" / "KitchenPallix160512Thu.csv"));
    EXPECT_TRUE(fs::exists(inst_.pos / "R0000001" / "convert" / "KitchenPallix160512Thu.csv"));
    EXPECT_FALSE(fs::exists(inst_.pos / "R0000001" / "PCP"));
    EXPECT_TRUE(Names(inst_.pos / "New Products Found").empty());
    EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
}

// A forecast in "convert" that cannot be built (a half-hour value that is
// no number, a file too large to be a forecast) waits there, with its
// reason in the history; the run goes on.
TEST_F(BatchDialogTest, ForecastThatCannotBeBuiltWaitsAndTheRunGoesOn) {
    StartServer();
    const struct {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::string reason;
    } cases[] = {
        {"half hours",
         [](const fs::path& forecast) {
             std::string text = Slurp(forecast);
             text.replace(text.find("05:00 AM"), std::string::npos, "05:00 AM,many\r\n");
             Spit(forecast, text);
         },
         "half-hour value is not a number"},
        {"too large", [](const fs::path& forecast) { fs::resize_file(forecast, kMaxForecastBytes + 1); },
         "file cannot be read: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {inst_.pos, inst_.xwc, lumdir_ / "R0000001"}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        inst_.Export(1, 2016, 5, 12, kDay1);
        // A run that ended after its conversion leaves the forecast in
        // "convert"; spoil it there.
        {
            QuietView view;
            batch::BatchRun ended(view);
            ASSERT_FALSE(ended.RunStep().has_value());
        }
        const fs::path spoilt = inst_.pos / "R0000001" / "convert" / "KitchenPallix160512Thu.csv";
        ASSERT_TRUE(fs::exists(spoilt));
        c.spoil(spoilt);
        inst_.Export(1, 2016, 5, 13, kDay2);
        TBatchPCPallixDlg dlg;
        std::optional<int> exitCode;
        dlg.exitProgram = [&exitCode](int code) { exitCode = code; };
        auto& run = dlg.Run();
        while (run.step < 5) ASSERT_FALSE(run.RunStep().has_value());
        EXPECT_TRUE(fs::exists(spoilt));
        EXPECT_EQ(Names(lumdir_ / "R0000001"), (std::vector<std::string>{"160513.pcp", "KPFormat.pcp", "list.txt"}));
        EXPECT_EQ(Occurrences(History(), " Not built      KitchenPallix160512Thu.csv for Rest. No. R0000001: " +
                                             c.reason + "\r\n"),
                  1u)
            << History();
        // The end display and the exit code say so.
        EXPECT_EQ(dlg.Label3.Caption(), u"Not All Files Sent - See BatchHistory.txt");
        dlg.OKBtn.Click();
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_EQ(*exitCode, batch::kExitNotAllSent);
    }
}

TEST_F(BatchDialogTest, CancelEndsAtOnceWithTheCodeOfThatMoment) {
    inst_.Export(2, 2016, 5, 13, kNewProduct);
    for (const bool afterBuild : {false, true}) {
        TBatchPCPallixDlg dlg;
        std::optional<int> exitCode;
        dlg.exitProgram = [&exitCode](int code) { exitCode = code; };
        dlg.FormShow();
        EXPECT_EQ(dlg.OKBtn.Caption(), u"Cancel");
        auto& run = dlg.Run();
        while (run.step < (afterBuild ? 4 : 3)) ASSERT_FALSE(run.RunStep().has_value());
        dlg.OKBtn.Click();
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_EQ(*exitCode, afterBuild ? 33 : 0);
        // Nothing was sent: the run ended where it stood.
        EXPECT_TRUE(Names(lumdir_ / "R0000002").empty());
    }
}

// A box that closes the window while it is up (SIGTERM comes to the window
// as a close), then answers as `answers` does.
class CloseWhileAsked : public ModalService {
public:
    CloseWhileAsked(ModalService& answers, Form& window) : answers_(answers), window_(window), previous_(&Modal()) {
        SetModalService(this);
    }
    ~CloseWhileAsked() override { SetModalService(previous_); }
    CloseWhileAsked(const CloseWhileAsked&) = delete;
    CloseWhileAsked& operator=(const CloseWhileAsked&) = delete;

    ModalAnswer Ask(const ModalRequest& request) override {
        window_.Close();
        return answers_.Ask(request);
    }

private:
    ModalService& answers_;
    Form& window_;
    ModalService* previous_;
};

// Closed while a box of the build is up (a quantity that is no number):
// the build goes on to its end, and the exit code is that of the whole
// step, not of the moment of the close; the files built and not sent say
// so, and nothing runs after the step.
TEST_F(BatchDialogTest, ClosedDuringABoxOfTheBuildTheCodeTellsTheWholeStep) {
    const struct {
        const char* what;
        std::vector<Sold> second;  // the forecast of the restaurant built after the box
        bool secondBuilt;
        int code;
    } cases[] = {
        {"files built", kDay2, true, batch::kExitNotAllSent},
        {"a new product after the box", kNewProduct, false, batch::kExitNotAllSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(inst_.pos);
        fs::create_directories(inst_.pos);
        inst_.Export(1, 2016, 5, 12, kDay1);
        inst_.Export(2, 2016, 5, 13, c.second);
        TBatchPCPallixDlg dlg;
        std::optional<int> exitCode;
        dlg.exitProgram = [&exitCode](int code) { exitCode = code; };
        dlg.FormShow();
        auto& run = dlg.Run();
        run.convertedInMemory = 0;  // the forecasts on disk, to be spoilt
        while (run.step < 3) ASSERT_FALSE(run.RunStep().has_value());
        const fs::path spoilt = inst_.pos / "R0000001" / "convert" / "KitchenPallix160512Thu.csv";
        ASSERT_TRUE(SpoilFriesQuantity(spoilt)) << Slurp(spoilt);
        modal_.Expect(ModalKind::ErrorBox, u"'abc' is not a valid integer value", IDOK);
        {
            CloseWhileAsked closing(modal_, dlg);
            dlg.FormPaint();  // step 3, as the dialog runs it
        }
        EXPECT_EQ(modal_.Pending(), 0u);
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_EQ(*exitCode, c.code);
        EXPECT_EQ(run.step, 4);
        dlg.FormPaint();
        EXPECT_EQ(run.step, 4) << "nothing runs after the step";
        EXPECT_EQ(Names(inst_.pos / "R0000002" / "PCP").empty(), !c.secondBuilt);
        EXPECT_FALSE(Names(inst_.pos / "R0000001" / "PCP").empty());
        EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
    }
}

// Closing the window (its close box, or SIGTERM, which closes it the same
// way) ends the program as the button does: the exit code tells the run's
// outcome, at the end display or while the steps run.
TEST_F(BatchDialogTest, ClosingTheWindowTellsTheRunsOutcome) {
    StartServer();
    const struct {
        const char* what;
        std::function<void()> exports;
        std::uint16_t closedAt;  // the step the run stands at
        int code;
    } cases[] = {
        {"nothing new, everything sent", [&] { inst_.Export(1, 2016, 5, 12, kDay1); }, 5, batch::kExitDone},
        {"a new product", [&] { inst_.Export(2, 2016, 5, 13, kNewProduct); }, 5, batch::kExitNewProducts},
        {"a new product, closed before the upload", [&] { inst_.Export(2, 2016, 5, 14, kNewProduct); }, 4,
         batch::kExitNewProducts},
        {"files built, closed before the upload", [&] { inst_.Export(1, 2016, 5, 13, kDay2); }, 4,
         batch::kExitNotAllSent},
        {"files not sent",
         [&] {
             fs::remove_all(lumdir_ / "R0000003");
             inst_.Export(3, 2016, 5, 12, kDay1);
         },
         5, batch::kExitNotAllSent},
    };
    for (const auto& c : cases) {
        // Each case with its own exports only.
        for (const fs::path& folder : {inst_.pos, inst_.xwc}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        c.exports();
        TBatchPCPallixDlg dlg;
        std::optional<int> exitCode;
        dlg.exitProgram = [&exitCode](int code) { exitCode = code; };
        dlg.FormShow();
        auto& run = dlg.Run();
        while (run.step < c.closedAt) ASSERT_FALSE(run.RunStep().has_value()) << c.what;
        dlg.Close();
        ASSERT_TRUE(exitCode.has_value()) << c.what;
        EXPECT_EQ(*exitCode, c.code) << c.what;
        // Nothing runs after the close.
        dlg.FormPaint();
        EXPECT_EQ(run.step, c.closedAt) << c.what;
    }
}

// The upload faults: files not sent stay in "PCP", the server's list.txt
// names only files that arrived, and the error box tells the user.
TEST_F(BatchDialogTest, RefusedLoginKeepsTheFiles) {
    StartServer("xwftp", "other");
    inst_.Export(1, 2016, 5, 12, kDay1);
    inst_.Export(2, 2016, 5, 12, kDay1);
    modal_.Expect(ModalKind::ErrorBox, u"Could Not Connect to Server", IDOK);
    const std::optional<int> code = RunDialog();
    // The end display and the exit code say that files were not sent.
    EXPECT_TRUE(endShown_);
    EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, batch::kExitNotAllSent);
    EXPECT_TRUE(HasLine(u"Could Not Connect to Server"));
    EXPECT_EQ(Names(inst_.pos / "R0000001" / "PCP"),
              (std::vector<std::string>{"KPFormat.PCP", "KitchenPallix160512Thu.PCP"}));
    EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
    EXPECT_EQ(History().find("Transfered"), std::string::npos);
    // Each restaurant's history line names it and what failed.
    const std::string stamp = batch::DateTimeText();
    EXPECT_NE(History().find(stamp + " Not sent       2 files for Rest. No. R0000001: Could Not Connect to Server: 530 "),
              std::string::npos)
        << History();
    EXPECT_NE(History().find(stamp + " Not sent       2 files for Rest. No. R0000002: not tried after: Could Not Connect "
                                     "to Server: 530 "),
              std::string::npos)
        << History();
}

TEST_F(BatchDialogTest, MissingRemoteFolderKeepsItsFilesAndCreatesNothing) {
    StartServer();
    fs::remove(lumdir_ / "R0000001");
    inst_.Export(1, 2016, 5, 12, kDay1);
    inst_.Export(1, 2016, 5, 13, kDay2);
    inst_.Export(2, 2016, 5, 12, kDay1);
    const std::optional<int> code = RunDialog();
    EXPECT_TRUE(endShown_);
    EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, batch::kExitNotAllSent);
    // Told once for the restaurant, which the history names.
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), u"Remote Directory Not Found"), 1);
    EXPECT_TRUE(HasLine(u"Files Not Sent for Rest. No. R0000001"));
    EXPECT_NE(History().find(" Not sent       3 files for Rest. No. R0000001: Remote Directory Not Found "
                             "/home/xwftp/lumdir/R0000001"),
              std::string::npos)
        << History();
    EXPECT_FALSE(fs::exists(lumdir_ / "R0000001"));
    EXPECT_EQ(Names(lumdir_), (std::vector<std::string>{"R0000002"}));
    EXPECT_EQ(Names(inst_.pos / "R0000001" / "PCP").size(), 3u);
    EXPECT_EQ(Slurp(lumdir_ / "R0000002" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
    // Nothing landed in the account's home either.
    EXPECT_EQ(Names(ftpRoot_ / "home/xwftp"), (std::vector<std::string>{"lumdir"}));

    // The next run, with the folder there, sends what waited.
    fs::create_directories(lumdir_ / "R0000001");
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    EXPECT_EQ(lines_.front(), u"All Converted Files Sent to the Server");
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\n160513.pcp\nKPFormat.pcp\n");
    EXPECT_TRUE(Names(inst_.pos / "R0000001" / "PCP").empty());
}

// An account named in letters beyond ASCII, in an 8-bit settings file or in
// a UTF-16 one (letters the code page lacks): the server gets the login and
// the account's folder in the letters the file holds, as the uploaders send
// theirs, and the history names a folder in the code page.
TEST_F(BatchDialogTest, AnAccountInAnyLettersLogsInAndSendsToItsFolder) {
    struct Case {
        std::string user, password;  // UTF-8
        bool wide;                   // CmdLinePCPallix.ini in UTF-16
        std::string historyUser;     // the user in the history (code page 1252)
    };
    for (const Case& c : {Case{"K\u00fcche B\u00e4tch", "P\u00e4ssw\u00f6rt", false, "K\xFC" "che B\xE4tch"},
                          Case{"\u53a8\u623f K\u00fcche", "\u5bc6\u7801\u00fc", true, "?? K\xFC" "che"}}) {
        SCOPED_TRACE(c.user);
        const fs::path lumdir = ftpRoot_ / "home" / c.user / "lumdir";
        fs::create_directories(lumdir / "R0000001");
        server_ = std::make_unique<testutil::FtpServer>(ftpRoot_, c.user, c.password);
        ASSERT_GT(server_->Port(), 0);
        const std::string ini = "[Central FTP]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(server_->Port()) +
                                "\r\nUsername=" + c.user + "\r\nPassword=" + c.password + "\r\n";
        Spit(inst_.program / "CmdLinePCPallix.ini", c.wide ? Installation::Utf16(ini) : Utf8ToAnsi(ini));
        inst_.Export(1, 2016, 5, 12, kDay1);
        inst_.Export(2, 2016, 5, 12, kDay1);  // R0000002 has no folder on the server
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
        EXPECT_EQ(Slurp(lumdir / "R0000001" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
        EXPECT_EQ(Slurp(lumdir / "R0000001" / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1));
        EXPECT_NE(History().find(" Not sent       2 files for Rest. No. R0000002: Remote Directory Not Found /home/" +
                                 c.historyUser + "/lumdir/R0000002: 550 "),
                  std::string::npos)
            << History();
        // The next case starts afresh.
        server_.reset();
        fs::remove_all(inst_.pos);
        fs::remove_all(inst_.xwc);
        fs::create_directories(inst_.pos);
        fs::create_directories(inst_.xwc);
        fs::remove(inst_.program / "BatchHistory.txt");
    }
}

TEST_F(BatchDialogTest, ServerDroppingDuringAPutLosesNothing) {
    StartServer("xwftp", "jzq", "160513");
    inst_.Export(1, 2016, 5, 12, kDay1);
    inst_.Export(1, 2016, 5, 13, kDay2);
    modal_.Expect(ModalKind::ErrorBox, u"160513", IDOK);
    const std::optional<int> code = RunDialog();
    EXPECT_TRUE(endShown_);
    EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, batch::kExitNotAllSent);
    EXPECT_NE(History().find(" Not sent       2 files for Rest. No. R0000001: Cannot send KitchenPallix160513Fri.PCP"),
              std::string::npos)
        << History();
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\n");
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1));
    EXPECT_FALSE(fs::exists(lumdir_ / "R0000001" / "160513.pcp"));
    EXPECT_EQ(Names(inst_.pos / "R0000001" / "PCP"),
              (std::vector<std::string>{"KPFormat.PCP", "KitchenPallix160513Fri.PCP"}));

    // The next run sends the rest and lists it after what arrived.
    server_.reset();
    StartServer();
    RunDialog();
    EXPECT_TRUE(endShown_);
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\n160513.pcp\nKPFormat.pcp\n");
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "160513.pcp"), ExpectedDayPcp(5, "Fri0513", kDay2));
}



// A restaurant's files go in place, and to the server, all together: when
// one of them cannot be put in place (a folder stands at a day's file) or
// the disk does not confirm the renames (the build's second sync fails),
// nothing of the restaurant is sent, each of its files is told once with
// why, and the next run sends every file once. The first day's forecasts
// wait in "convert" (a run ended after converting them), the others are
// converted by the run itself.
enum class CommitFault { DayBlocked, RenamesNotSynced, Both };
class BatchCommitTest : public BatchDialogTest, public ::testing::WithParamInterface<CommitFault> {};

TEST_P(BatchCommitTest, ARestaurantIsSentOnlyWhenAllItsFilesAreInPlace) {
    const bool blocked = GetParam() != CommitFault::RenamesNotSynced;
    const bool notSynced = GetParam() != CommitFault::DayBlocked;
    StartServer();
    for (int store : {1, 2}) inst_.Export(store, 2016, 5, 12, kDay1);
    {
        QuietView view;
        batch::BatchRun ended(view);
        ASSERT_FALSE(ended.RunStep().has_value());
    }
    for (int store : {1, 2})
        for (int day : {13, 14}) inst_.Export(store, 2016, 5, day, kDay1);
    const fs::path blocking = inst_.pos / "R0000001" / "PCP" / "KitchenPallix160513Fri.PCP";
    if (blocked) fs::create_directories(blocking / "inside");
    ASSERT_NO_FATAL_FAILURE(RunWithTheBuildFaulted([notSynced] {
        // The build's commit: its contents' sync, then its renames'.
        if (notSynced) pallix::test::FailSyncAt(2);
    }));
    const std::string history = History();
    const std::string r1 = " for Rest. No. R0000001: ";
    if (blocked) {
        EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
        EXPECT_EQ(Names(inst_.pos / "R0000001" / "PCP"), std::vector<std::string>{blocking.filename().string()});
        EXPECT_EQ(Occurrences(history, " Not built      KitchenPallix160513Fri.PCP" + r1 +
                                           "file cannot be put in place: Is a directory\r\n"),
                  1u)
            << history;
        for (const char* file : {"KitchenPallix160512Thu.PCP", "KitchenPallix160514Sat.PCP", "KPFormat.PCP",
                                 "KitchenPallix160514Sat.csv"})
            EXPECT_EQ(Occurrences(history, std::string(" Not built      ") + file + r1 +
                                               "not put in place without KitchenPallix160513Fri.PCP\r\n"),
                      1u)
                << file << "\n" << history;
        fs::remove_all(blocking);
    }
    if (notSynced) {
        const std::string r = blocked ? " for Rest. No. R0000002: " : r1;
        for (const char* file : {"KitchenPallix160513Fri.PCP", "KPFormat.PCP", "KitchenPallix160513Fri.csv"})
            EXPECT_EQ(Occurrences(history, std::string(" Not built      ") + file + r +
                                               "taken back: the disk did not confirm it was put in place "
                                               "(Input/output error)\r\n"),
                      1u)
                << file << "\n" << history;
        for (const char* rest : {"R0000001", "R0000002"}) {
            EXPECT_TRUE(Names(lumdir_ / rest).empty()) << rest;
            EXPECT_TRUE(Names(inst_.pos / rest / "PCP").empty()) << rest;
        }
        EXPECT_EQ(Occurrences(history, " Transfered     "), 0u) << history;
    } else {
        EXPECT_EQ(Slurp(lumdir_ / "R0000002" / "list.txt"), "160512.pcp\n160513.pcp\n160514.pcp\nKPFormat.pcp\n");
        EXPECT_EQ(Occurrences(history, " Transfered     "), 4u) << history;
    }
    EXPECT_EQ(Occurrences(history, " Not built      "), notSynced ? 12u : 6u) << history;
    // The forecast that waited in "convert" waits there still.
    for (const char* r : {"R0000001", "R0000002"})
        EXPECT_EQ(Names(inst_.pos / r / "convert"),
                  std::string(r) == "R0000001" || notSynced ? std::vector<std::string>{"KitchenPallix160512Thu.csv"}
                                                            : std::vector<std::string>{})
            << r;

    // The next run sends what waited, each file once.
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    for (const char* r : {"R0000001", "R0000002"}) {
        const fs::path remote = lumdir_ / r;
        EXPECT_EQ(Slurp(remote / "list.txt"), "160512.pcp\n160513.pcp\n160514.pcp\nKPFormat.pcp\n") << r;
        EXPECT_EQ(Slurp(remote / "160513.pcp"), ExpectedDayPcp(5, "Fri0513", kDay1)) << r;
        EXPECT_EQ(Slurp(remote / "KPFormat.pcp"), ExpectedKPFormatPcp(630)) << r;
        EXPECT_TRUE(Names(inst_.pos / r / "PCP").empty()) << r;
        EXPECT_TRUE(Names(inst_.pos / r / "convert").empty()) << r;
    }
    EXPECT_EQ(Occurrences(History(), " Transfered     "), 8u) << History();
}

INSTANTIATE_TEST_SUITE_P(Faults, BatchCommitTest,
                         ::testing::Values(CommitFault::DayBlocked, CommitFault::RenamesNotSynced, CommitFault::Both),
                         [](const ::testing::TestParamInfo<CommitFault>& fault) {
                             return fault.param == CommitFault::DayBlocked         ? "DayBlocked"
                                    : fault.param == CommitFault::RenamesNotSynced ? "RenamesNotSynced"
                                                                                    : "DayBlockedAndRenamesNotSynced";
                         });

// A restaurant's commit fails (its KPFormat.PCP cannot be put in place, or
// the disk does not confirm the renames) and a day that went in place
// cannot be taken back (what it replaced is gone): the day stands in PCP
// without its format file. Nothing of the restaurant is sent, by this run
// or a later one, until a build puts its files in place all together; the
// history says so.
enum class StuckFault { FormatBlocked, RenamesNotSynced };
class BatchHeldBackTest : public BatchDialogTest, public ::testing::WithParamInterface<StuckFault> {};

TEST_P(BatchHeldBackTest, ARestaurantWhoseFilesCannotBeTakenBackIsHeldBack) {
    const bool blocked = GetParam() == StuckFault::FormatBlocked;
    StartServer();
    for (int store : {1, 2})
        for (int day : {12, 13}) inst_.Export(store, 2016, 5, day, kDay1);
    const fs::path pcp = inst_.pos / "R0000001" / "PCP";
    const fs::path format = pcp / "KPFormat.PCP";
    // A day an earlier run left: the commit keeps it to take the new one back.
    // The first day: a file that stays keeps those placed before it.
    Spit(pcp / "KitchenPallix160512Thu.PCP", "earlier");
    if (blocked) fs::create_directories(format / "inside");
    ASSERT_NO_FATAL_FAILURE(RunWithTheBuildFaulted([pcp, blocked] {
        // What a day replaced is lost as soon as the day is in place.
        StagedWrites::SetCrashProbe([pcp] {
            for (const std::string& name : Names(pcp))
                if (name.ends_with(".~pallix-kept")) fs::remove(pcp / name);
        });
        if (!blocked) pallix::test::FailSyncAt(2);
    }));
    ASSERT_EQ(FindFiles(pcp, "*.PCP"), std::vector<std::string>{"KitchenPallix160512Thu.PCP"})
        << "no day stands without its format file, as the test means";
    EXPECT_EQ(Slurp(pcp / "KitchenPallix160512Thu.PCP"), ExpectedDayPcp(4, "Thu0512", kDay1));
    EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
    const std::string history = History();
    EXPECT_EQ(Occurrences(history, ", and it cannot be taken back\r\n"), 1u) << history;
    EXPECT_EQ(Occurrences(history, " Not sent       1 file for Rest. No. R0000001: held back since "), 1u) << history;
    EXPECT_EQ(Occurrences(history, ": its files built together are not all in place\r\n"), 1u) << history;
    // The other restaurant: sent whole, or (its renames not confirmed) not at all.
    EXPECT_EQ(Names(lumdir_ / "R0000002").size(), blocked ? 4u : 0u);

    // A later upload alone sends nothing of it either.
    const fs::path work = inst_.program / "BatchWork";
    {
        SilentSink sink;
        batch::UploadContext context = UploadAlone(sink);
        EXPECT_EQ(batch::UploadAllRestaurants(context).notSent, 1);
        EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
    }

    // The next run puts the restaurant's files in place together and sends
    // each once.
    if (blocked) fs::remove_all(format);
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    for (const char* r : {"R0000001", "R0000002"}) {
        EXPECT_EQ(Slurp(lumdir_ / r / "list.txt"), "160512.pcp\n160513.pcp\nKPFormat.pcp\n") << r;
        EXPECT_EQ(Slurp(lumdir_ / r / "160513.pcp"), ExpectedDayPcp(5, "Fri0513", kDay1)) << r;
        EXPECT_EQ(Slurp(lumdir_ / r / "KPFormat.pcp"), ExpectedKPFormatPcp(630)) << r;
        EXPECT_TRUE(Names(inst_.pos / r / "PCP").empty()) << r;
    }
    EXPECT_TRUE(Names(work).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, BatchHeldBackTest,
                         ::testing::Values(StuckFault::FormatBlocked, StuckFault::RenamesNotSynced),
                         [](const ::testing::TestParamInfo<StuckFault>& fault) {
                             return fault.param == StuckFault::FormatBlocked ? "FormatBlocked" : "RenamesNotSynced";
                         });

// A restaurant held back after a commit whose renames the disk did not
// confirm, and which could not take back a single file (the first to go
// back, its forecast, cannot be deleted): all its files stand as built.
// The run that finds them so, and on the disk, sends them; until then the
// restaurant is held back.
TEST_F(BatchDialogTest, ARestaurantHeldBackIsSentOnceItsFilesStandTogether) {
    StartServer();
    inst_.Export(1, 2016, 5, 12, kDay1);
    const fs::path forecast = inst_.pos / "R0000001" / "KitchenPallix160512Thu.csv";
    const fs::path pcp = inst_.pos / "R0000001" / "PCP";
    bool made = false;
    struct Cleared {
        const fs::path& file;
        const bool& made;
        ~Cleared() {
            if (made) SetImmutable(file, false);
        }
    } cleared{forecast, made};
    ASSERT_NO_FATAL_FAILURE(RunWithTheBuildFaulted([&] {
        StagedWrites::SetCrashProbe([&] {
            if (!made && fs::exists(forecast)) made = SetImmutable(forecast, true);
        });
        pallix::test::FailSyncAt(2);  // the build's commit: its renames
    }));
    if (!made) GTEST_SKIP() << "no immutable files here";
    ASSERT_EQ(Names(pcp), (std::vector<std::string>{"KPFormat.PCP", "KitchenPallix160512Thu.PCP"}))
        << "nothing was taken back, as the test means\n" << History();
    EXPECT_EQ(Occurrences(History(), " Not sent       2 files for Rest. No. R0000001: held back since "), 1u)
        << History();
    EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());

    // Files that do not stand as built hold it back still.
    const std::string format = Slurp(pcp / "KPFormat.PCP");
    Spit(pcp / "KPFormat.PCP", "another");
    {
        SilentSink sink;
        batch::UploadContext context = UploadAlone(sink);
        EXPECT_EQ(batch::UploadAllRestaurants(context).notSent, 1);
        EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
    }
    Spit(pcp / "KPFormat.PCP", format);

    EXPECT_EQ(RunDialog(), batch::kExitDone) << History();
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1));
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "KPFormat.pcp"), format);
    EXPECT_TRUE(Names(pcp).empty());
    EXPECT_TRUE(Names(inst_.program / "BatchWork").empty());
}

// A server that renames onto no existing name: the old list.txt is moved
// aside before the new one takes its name. A link lost in between leaves
// the new list under its temporary name only; the next run takes it back,
// and lists the files that run sent once.
TEST_F(BatchDialogTest, AListMovedAsideWhenTheLinkIsLostIsTakenBack) {
    const fs::path r1 = lumdir_ / "R0000001";
    const std::string earlier = "160501.pcp\n160502.pcp\nKPFormat.pcp\n";
    Spit(r1 / "list.txt", earlier);
    StartServer("xwftp", "jzq", {}, {"--no-rename-over", "--drop-after-rnto=.~was-list.txt"});
    inst_.Export(1, 2016, 5, 12, kDay1);
    modal_.Expect(ModalKind::ErrorBox, u"list.txt", IDOK);
    EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
    ASSERT_FALSE(fs::exists(r1 / "list.txt")) << "the link was not lost where the test means";
    ASSERT_TRUE(fs::exists(r1 / ".~part-list.txt"));

    server_.reset();
    StartServer("xwftp", "jzq", {}, {"--no-rename-over"});
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    EXPECT_EQ(lines_.front(), u"All Converted Files Sent to the Server");
    EXPECT_EQ(Slurp(r1 / "list.txt"), earlier + "160512.pcp\nKPFormat.pcp\n");
    // Nothing is left under a temporary name: the list moved aside goes
    // once the list has its name again.
    EXPECT_EQ(Names(r1), (std::vector<std::string>{"160512.pcp", "KPFormat.pcp", "list.txt"}));
    EXPECT_TRUE(Names(inst_.pos / "R0000001" / "PCP").empty());
    EXPECT_EQ(Slurp(r1 / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1));
    const std::string history = History();
    for (const char* file : {"KitchenPallix160512Thu.PCP", "KPFormat.PCP"}) {
        const std::string line = std::string(" Transfered     ") + file + "\r\n";
        EXPECT_NE(history.find(line), std::string::npos) << history;
        EXPECT_EQ(history.find(line), history.rfind(line)) << "listed once: " << history;
    }
}

// A list.txt the server holds but will not send ("550 Permission denied"
// as well as "no such file"), nor tell the size of, is not replaced: the
// restaurant's files wait and the run says so; another restaurant is sent.
TEST_F(BatchDialogTest, AListThatCannotBeReadIsKept) {
    const std::string earlier = "160501.pcp\nKPFormat.pcp\n";
    Spit(lumdir_ / "R0000001" / "list.txt", earlier);
    Spit(lumdir_ / "R0000002" / "other.txt", "");
    inst_.Export(1, 2016, 5, 12, kDay1);
    std::string second;  // the list of the other restaurant
    int day = 12;
    for (const char* refusal : {"--unreadable=list.txt", "--refuse-read=R0000001/list.txt"}) {
        SCOPED_TRACE(refusal);
        inst_.Export(2, 2016, 5, day, kDay1);
        second += "1605" + std::to_string(day++) + ".pcp\nKPFormat.pcp\n";
        server_.reset();
        StartServer("xwftp", "jzq", {}, {refusal});
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
        EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
        EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), earlier);
        EXPECT_EQ(Names(lumdir_ / "R0000001"), std::vector<std::string>{"list.txt"});
        EXPECT_EQ(Names(inst_.pos / "R0000001" / "PCP").size(), 2u);
        EXPECT_EQ(Occurrences(History(), " Not sent       2 files for Rest. No. R0000001: Cannot read "
                                         "/home/xwftp/lumdir/R0000001/list.txt: 550 Permission denied.\r\n"),
                  std::string(refusal).starts_with("--unreadable") ? 1u : 2u)
            << History();
        // A folder without a list: its first.
        EXPECT_EQ(Slurp(lumdir_ / "R0000002" / "list.txt"), second);
    }
}

// Restaurants sharing one account: the first's folder lists as usual (its
// first upload: the server's answer that it holds no list.txt there
// tells), the second's is a drop box (store, rename, delete; no listing, no
// read). What the server's answers told in the first folder is not taken
// for the second, where every question but a rename's is refused: its
// list.txt, which cannot be read, is kept night after night, and its files
// wait.
TEST_F(BatchDialogTest, ADropBoxBesideAFolderThatListsKeepsItsList) {
    const fs::path r1 = lumdir_ / "R0000001", r2 = lumdir_ / "R0000002";
    const std::string theirs = "240226.pcp\n240227.pcp\n";
    Spit(r2 / "list.txt", theirs);
    Spit(r2 / "240226.pcp", "day 1");
    Spit(r2 / "240227.pcp", "day 2");
    StartServer("xwftp", "jzq", {}, {"--drop-box-folder=home/xwftp/lumdir/R0000002"});
    inst_.Export(1, 2016, 5, 12, kDay1);
    inst_.Export(2, 2016, 5, 12, kDay1);
    const std::string told = " Not sent       2 files for Rest. No. R0000002: Cannot read "
                             "/home/xwftp/lumdir/R0000002/list.txt: 550 Not enough privileges.\r\n";
    for (std::size_t night = 1; night <= 2; ++night) {
        SCOPED_TRACE(night);
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
        EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
        EXPECT_EQ(Slurp(r2 / "list.txt"), theirs);
        EXPECT_EQ(Names(r2), (std::vector<std::string>{"240226.pcp", "240227.pcp", "list.txt"}));
        EXPECT_EQ(Names(inst_.pos / "R0000002" / "PCP").size(), 2u);
        const std::string history = History();
        EXPECT_EQ(Occurrences(history, told), night) << history;
        // The first restaurant's files, sent the first night.
        EXPECT_EQ(Occurrences(history, " Transfered     "), 2u) << history;
        EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
        EXPECT_TRUE(Names(inst_.pos / "R0000001" / "PCP").empty());
    }
}

// A list.txt too large to read (here one without end) in one restaurant's
// folder: its read stops at its bound, that restaurant's files wait and
// the run says why; the restaurants after it are sent as usual.
TEST_F(BatchDialogTest, AListTooLargeToReadHoldsBackItsRestaurantAlone) {
    StartServer("xwftp", "jzq", {}, {"--endless=R0000001/list.txt"});
    inst_.Export(1, 2016, 5, 12, kDay1);
    inst_.Export(2, 2016, 5, 12, kDay1);
    const std::string told = "Cannot read /home/xwftp/lumdir/R0000001/list.txt: The server sent more than " +
                             std::to_string(kFtpMaxReadBytes) + " bytes for list.txt: it is not read.";
    EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
    EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
    EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
    EXPECT_EQ(Names(inst_.pos / "R0000001" / "PCP").size(), 2u);
    EXPECT_NE(History().find(" Not sent       2 files for Rest. No. R0000001: " + told + "\r\n"), std::string::npos)
        << History();
    EXPECT_EQ(Slurp(lumdir_ / "R0000002" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
    EXPECT_TRUE(Names(inst_.pos / "R0000002" / "PCP").empty());
}

// A list.txt that cannot be written (a folder of that name, or a rename
// onto it that the server refuses) holds back its restaurant alone: the
// restaurants after it are sent, what stood at the name stays, nothing of
// the restaurant is stored again on the nights after, and the history
// says why each night. Once the list can be written, the files go, listed
// once.
TEST_F(BatchDialogTest, AListThatCannotBeWrittenHoldsBackItsRestaurantAlone) {
    const fs::path r1 = lumdir_ / "R0000001";
    const std::string earlier = "160501.pcp\nKPFormat.pcp\n";
    const struct {
        const char* what;
        std::vector<std::string> flags;  // none: a folder stands at the name
        std::string told;
    } cases[] = {
        {"a folder named list.txt",
         {},
         "Cannot read /home/xwftp/lumdir/R0000001/list.txt: 550 /home/xwftp/lumdir/R0000001/list.txt is not "
         "retrievable."},
        {"a refused rename onto list.txt",
         {"--refuse-rename-onto=R0000001/list.txt"},
         "Cannot send list.txt of R0000001: 550 Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {inst_.pos, inst_.xwc, lumdir_}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        fs::create_directories(lumdir_ / "R0000002");
        fs::remove(inst_.program / "BatchHistory.txt");
        const bool folder = c.flags.empty();
        if (folder) fs::create_directories(r1 / "list.txt" / "inside");
        else Spit(r1 / "list.txt", earlier);
        server_.reset();
        StartServer("xwftp", "jzq", {}, c.flags);
        for (int store : {1, 2}) inst_.Export(store, 2016, 5, 12, kDay1);
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
        EXPECT_EQ(Slurp(lumdir_ / "R0000002" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
        EXPECT_EQ(Names(inst_.pos / "R0000001" / "PCP").size(), 2u);
        if (folder) {
            EXPECT_EQ(Names(r1), std::vector<std::string>{"list.txt"});
            EXPECT_EQ(Names(r1 / "list.txt"), std::vector<std::string>{"inside"});
        } else {
            EXPECT_EQ(Slurp(r1 / "list.txt"), earlier);
        }
        // What reached the server, marked: a file stored again loses the mark.
        for (const std::string& name : Names(r1))
            if (name.ends_with(".pcp")) Spit(r1 / name, "stored the first night");

        // The next night.
        inst_.Export(2, 2016, 5, 13, kDay1);
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
        EXPECT_EQ(Slurp(lumdir_ / "R0000002" / "list.txt"), "160512.pcp\nKPFormat.pcp\n160513.pcp\nKPFormat.pcp\n");
        for (const std::string& name : Names(r1)) {
            if (name.ends_with(".pcp")) {
                EXPECT_EQ(Slurp(r1 / name), "stored the first night") << name;
            }
        }
        EXPECT_EQ(Occurrences(History(), " Not sent       2 files for Rest. No. R0000001: " + c.told + "\r\n"), 2u)
            << History();
        EXPECT_EQ(Occurrences(History(), "not tried after"), 0u) << History();

        // The list can be written.
        server_.reset();
        if (folder) fs::remove_all(r1 / "list.txt");
        StartServer();
        EXPECT_EQ(RunDialog(), batch::kExitDone);
        EXPECT_EQ(Slurp(r1 / "list.txt"), (folder ? std::string() : earlier) + "160512.pcp\nKPFormat.pcp\n");
        EXPECT_EQ(Slurp(r1 / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1));
        EXPECT_TRUE(Names(inst_.pos / "R0000001" / "PCP").empty());
        EXPECT_TRUE(Names(inst_.program / "BatchWork").empty());
    }
}

}  // namespace

namespace {

// A second start while a run of the installation is going says so and ends
// with a code of its own; a run that was killed leaves nothing that blocks.
TEST_F(BatchDialogTest, OneRunPerInstallation) {
    StartServer();
    inst_.Export(1, 2016, 5, 12, kDay1);
    {
        batch::RunLock running;
        ASSERT_TRUE(running.Take(inst_.program));
        modal_.Expect(ModalKind::MessageBox, u"Batch PC Pallix is already running for this installation.", IDOK);
        EXPECT_EQ(RunDialog(false), batch::kExitAlreadyRunning);
        EXPECT_EQ(modal_.Pending(), 0u);
        // Nothing was converted, built or sent.
        EXPECT_FALSE(fs::exists(inst_.pos / "R0000001"));
        EXPECT_TRUE(Names(lumdir_ / "R0000001").empty());
    }
    // A run killed while it held the lock.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        batch::RunLock lock;
        if (!lock.Take(inst_.program)) ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
}

// The lock needs no right to write its folder: a run as root leaves
// nothing that holds back a later run of another user of the installation
// (of its group). A lock that cannot be made is told as what it is, not as
// a run going on.
TEST_F(BatchDialogTest, TheLockIsTakenByEveryUserAndItsFaultsAreTold) {
    StartServer();
    if (::geteuid() == 0) {
        constexpr gid_t kInstallation = 4242;
        ASSERT_EQ(::chown(inst_.program.c_str(), 0, kInstallation), 0);
        ASSERT_EQ(::chmod(inst_.program.c_str(), 02755), 0);
        {
            batch::RunLock root;
            ASSERT_TRUE(root.Take(inst_.program));
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(1, &kInstallation) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            batch::RunLock other;
            ::_exit(other.Take(inst_.program) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user's run was held back";
    }
    fs::remove(inst_.program / "CmdLinePCPallix.lock");
    fs::create_symlink(inst_.root / "gone" / "CmdLinePCPallix.lock", inst_.program / "CmdLinePCPallix.lock");
    inst_.Export(1, 2016, 5, 12, kDay1);
    modal_.Expect(ModalKind::MessageBox, u"Batch PC Pallix cannot run: ", IDOK);
    EXPECT_EQ(RunDialog(false), batch::kExitNotAllSent);
    EXPECT_NE(WideToUtf8(modal_.Asked().back().text).find("CmdLinePCPallix.lock is a link"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(inst_.pos / "R0000001"));
}

// A history that cannot be written is told, and the run does not end as
// a clean one.
TEST_F(BatchDialogTest, AHistoryThatCannotBeWrittenIsTold) {
    StartServer();
    Spit(inst_.program / "BatchHistory.txt", "earlier\r\n");
    ASSERT_TRUE(SetReadOnly(inst_.program / "BatchHistory.txt", true));
    inst_.Export(1, 2016, 5, 12, kDay1);
    EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
    EXPECT_TRUE(HasLine(u"BatchHistory.txt Cannot Be Written: it is read-only"));
    EXPECT_EQ(lines_.front(), u"All Converted Files Sent - BatchHistory.txt Not Written");
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
}

// A file made unwritable for a test: read-only, or immutable (a rename
// onto it fails, as a full or failing disk makes it fail); cleared again
// when the test ends.
class Unwritable {
public:
    Unwritable(fs::path path, bool immutable) : path_(std::move(path)), immutable_(immutable) {
        made_ = immutable ? SetImmutable(path_, true) : SetReadOnly(path_, true);
    }
    ~Unwritable() { Clear(); }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool Made() const { return made_; }
    void Clear() {
        if (made_) immutable_ ? SetImmutable(path_, false) : SetReadOnly(path_, false);
        made_ = false;
    }

private:
    fs::path path_;
    bool immutable_;
    bool made_ = false;
};

// PCPallix.ini that cannot be written back (read-only, or its rename
// refused) is told, the run ends with 2, and the flags stay as PC Pallix
// set them, for the next run, which clears them.
TEST_F(BatchDialogTest, SettingsThatCannotBeWrittenBackAreToldAndKept) {
    StartServer();
    const fs::path iniPath = inst_.program / "PCPallix.ini";
    const std::string set = "[KP Version]\r\nFlag=1\r\n[KPFormat Update]\r\nFlag=1\r\n";
    for (const bool immutable : {false, true}) {
        Spit(iniPath, set);
        inst_.Export(1, 2016, 5, immutable ? 13 : 12, kDay1);
        Unwritable unwritable(iniPath, immutable);
        if (!unwritable.Made()) {
            ASSERT_TRUE(immutable);
            continue;  // no immutable files here
        }
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent) << immutable;
        const std::string why = immutable ? "Operation not permitted" : "it is read-only";
        EXPECT_TRUE(HasLine(Utf8ToWide("PCPallix.ini Cannot Be Written: " + why))) << immutable;
        EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt") << immutable;
        EXPECT_EQ(Occurrences(History(), " Not written    PCPallix.ini: " + why + "\r\n"), 1u) << History();
        unwritable.Clear();
        EXPECT_EQ(Slurp(iniPath), set) << immutable;
        // The rest of the run went on.
        EXPECT_TRUE(Names(inst_.pos / "R0000001" / "PCP").empty()) << immutable;

        EXPECT_EQ(RunDialog(), batch::kExitDone) << immutable;
        EXPECT_EQ(IniFile(iniPath).ReadString("KPFormat Update", "Flag"), "0") << immutable;
        EXPECT_EQ(IniFile(iniPath).ReadString("KP Version", "Flag"), "1") << immutable;
    }
}

// The note of files being listed cannot be written (a folder in its place,
// or its rename refused): the files sent are not listed and stay here, the
// restaurant is told as not sent, and the next run sends and lists each
// file once.
TEST_F(BatchDialogTest, ASentNoteThatCannotBeWrittenLeavesTheFilesForTheNextRun) {
    StartServer();
    const fs::path r1 = lumdir_ / "R0000001";
    const fs::path pcp = inst_.pos / "R0000001" / "PCP";
    const fs::path note = batch::SentNotePath(inst_.program / "BatchWork", "R0000001");
    for (const bool immutable : {false, true}) {
        fs::remove_all(inst_.pos);
        fs::create_directories(inst_.pos);
        fs::remove_all(r1);
        fs::create_directories(r1);
        fs::remove(inst_.program / "BatchHistory.txt");
        inst_.Export(1, 2016, 5, 12, kDay1);
        std::unique_ptr<Unwritable> unwritable;
        if (immutable) {
            Spit(note, "");  // an empty note: nothing listed
            unwritable = std::make_unique<Unwritable>(note, true);
            if (!unwritable->Made()) continue;  // no immutable files here
        } else {
            fs::create_directories(note / "inside");
        }
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent) << immutable;
        EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt") << immutable;
        EXPECT_TRUE(HasLine(u"Sent Files Cannot Be Listed for Rest. No. R0000001")) << immutable;
        EXPECT_FALSE(fs::exists(r1 / "list.txt")) << immutable;
        EXPECT_EQ(Names(pcp), (std::vector<std::string>{"KPFormat.PCP", "KitchenPallix160512Thu.PCP"})) << immutable;
        const std::string history = History();
        EXPECT_EQ(Occurrences(history, " Not sent       2 files for Rest. No. R0000001: Cannot write R0000001.sent in "
                                       "BatchWork"),
                  1u)
            << history;
        EXPECT_EQ(Occurrences(history, " Transfered     "), 0u) << history;

        if (unwritable) unwritable->Clear();
        fs::remove_all(note);
        EXPECT_EQ(RunDialog(), batch::kExitDone) << immutable;
        EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n") << immutable;
        EXPECT_EQ(Slurp(r1 / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay1)) << immutable;
        EXPECT_TRUE(Names(pcp).empty()) << immutable;
        EXPECT_EQ(Occurrences(History(), " Transfered     "), 2u) << History();
    }
}

// PCPallix.ini written back, or the note of files being listed, stands in
// place but the disk does not confirm it (the sync of its folder fails): it
// is told with why, as a write that failed, the run ends with 2, and the
// file stays as placed. The files sent are not listed and wait here; the
// next run sends and lists each once.
TEST_F(BatchDialogTest, AWriteTheDiskDoesNotConfirmIsToldAndStaysAsPlaced) {
    StartServer();
    const fs::path r1 = lumdir_ / "R0000001";
    const fs::path pcp = inst_.pos / "R0000001" / "PCP";
    const fs::path iniPath = inst_.program / "PCPallix.ini";
    const fs::path work = inst_.program / "BatchWork";
    const std::string why = "put in place, but the disk did not confirm it (Input/output error)";
    for (const bool settings : {true, false}) {
        Spit(iniPath, "[KP Version]\r\nFlag=1\r\n[KPFormat Update]\r\nFlag=1\r\n");
        inst_.Export(1, 2016, 5, settings ? 12 : 13, kDay1);
        fs::create_directories(work);
        pallix::test::FailFolderSync(settings ? inst_.program : work);
        const std::optional<int> ended = RunDialog();
        SetFolderSyncCall(nullptr);
        EXPECT_EQ(ended, batch::kExitNotAllSent) << settings;
        EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt") << settings;
        const std::string history = History();
        if (settings) {
            EXPECT_TRUE(HasLine(Utf8ToWide("PCPallix.ini Cannot Be Written: " + why)));
            EXPECT_EQ(Occurrences(history, " Not written    PCPallix.ini: " + why + "\r\n"), 1u) << history;
            EXPECT_EQ(IniFile(iniPath).ReadString("KPFormat Update", "Flag"), "0") << "as placed";
            EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
        } else {
            EXPECT_TRUE(HasLine(u"Sent Files Cannot Be Listed for Rest. No. R0000001"));
            EXPECT_EQ(Occurrences(history, " Not sent       2 files for Rest. No. R0000001: Cannot write "
                                           "R0000001.sent in BatchWork: " + why + "\r\n"),
                      1u)
                << history;
            EXPECT_TRUE(fs::exists(batch::SentNotePath(work, "R0000001"))) << "as placed";
            EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
            EXPECT_EQ(Names(pcp), (std::vector<std::string>{"KPFormat.PCP", "KitchenPallix160513Fri.PCP"}));

            EXPECT_EQ(RunDialog(), batch::kExitDone);
            EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n160513.pcp\nKPFormat.pcp\n");
            EXPECT_EQ(Slurp(r1 / "160513.pcp"), ExpectedDayPcp(5, "Fri0513", kDay1));
            EXPECT_TRUE(Names(pcp).empty());
            EXPECT_TRUE(Names(work).empty());
        }
    }
}

// A run ended after the server's list.txt named its files and before they
// were deleted here: the next run deletes them without sending and listing
// them again. Without that run's note the files are a new send, and a day
// sent again is listed again.
TEST_F(BatchDialogTest, ARunEndedBetweenListingAndDeletingListsEachFileOnce) {
    StartServer();
    const fs::path r1 = lumdir_ / "R0000001";
    for (const bool noted : {true, false}) {
        fs::remove_all(inst_.pos);
        fs::create_directories(inst_.pos);
        fs::remove_all(r1);
        fs::create_directories(r1);
        inst_.Export(1, 2016, 5, 12, kDay1);
        EXPECT_EQ(RunDialog(), batch::kExitDone);
        ASSERT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
        // What the ended run left: its files here, as sent, and its note.
        const fs::path pcp = inst_.pos / "R0000001" / "PCP";
        Spit(pcp / "KitchenPallix160512Thu.PCP", Slurp(r1 / "160512.pcp"));
        Spit(pcp / "KPFormat.PCP", Slurp(r1 / "KPFormat.pcp"));
        if (noted) {
            std::vector<batch::SentFile> sent;
            for (const auto& [local, remote] : {std::pair<std::string, std::string>{"KitchenPallix160512Thu.PCP",
                                                                                     "160512.pcp"},
                                                {"KPFormat.PCP", "KPFormat.pcp"}})
                sent.push_back({local, remote, batch::ContentDigest(Slurp(pcp / local)), "", 0});
            ASSERT_TRUE(batch::WriteSentNote(batch::SentNotePath(inst_.program / "BatchWork", "R0000001"), sent));
        }
        EXPECT_EQ(RunDialog(), batch::kExitDone) << noted;
        EXPECT_TRUE(Names(pcp).empty()) << noted;
        EXPECT_EQ(Slurp(r1 / "list.txt"), noted ? "160512.pcp\nKPFormat.pcp\n"
                                                : "160512.pcp\nKPFormat.pcp\n160512.pcp\nKPFormat.pcp\n")
            << noted;
        EXPECT_TRUE(Names(inst_.program / "BatchWork").empty()) << noted;
    }
}

// A sent file's history line is on the disk before the file is deleted
// here: a run ended between the two loses no line, and the run after it,
// finishing that run's work, writes none twice.
TEST_F(BatchDialogTest, ASentFilesHistoryLineComesBeforeItsDelete) {
    StartServer();
    inst_.Export(1, 2016, 5, 12, kDay1);
    {
        QuietView view;
        batch::BatchRun built(view);
        while (built.step < 4) built.RunStep();
    }
    const fs::path pcp = inst_.pos / "R0000001" / "PCP";
    ASSERT_EQ(Names(pcp).size(), 2u);
    class Watching : public SilentSink {
    public:
        explicit Watching(fs::path folder) : pcp_(std::move(folder)) {}
        void History(std::string_view line) override {
            const std::string_view mark = " Transfered     ";
            const std::size_t at = line.find(mark);
            if (at != std::string_view::npos)
                present[std::string(line.substr(at + mark.size()))] = fs::exists(pcp_ / line.substr(at + mark.size()));
        }
        std::map<std::string, bool> present;  // each file told, and whether it was still here then

    private:
        fs::path pcp_;
    } sink(pcp);
    batch::UploadContext context = UploadAlone(sink);
    fs::create_directories(context.workFolder);
    EXPECT_EQ(batch::UploadAllRestaurants(context).notSent, 0);
    EXPECT_EQ(sink.present, (std::map<std::string, bool>{{"KPFormat.PCP", true}, {"KitchenPallix160512Thu.PCP", true}}));
    EXPECT_TRUE(Names(pcp).empty());

    // A run ended after that line and before the delete: its files here as
    // sent, its note, its lines in the history.
    const fs::path r1 = lumdir_ / "R0000001";
    const std::string stamp = "05/13/16 23:59:59";
    std::vector<batch::SentFile> sent;
    std::string lines;
    for (const auto& [local, remote] : {std::pair<std::string, std::string>{"KitchenPallix160512Thu.PCP", "160512.pcp"},
                                        {"KPFormat.PCP", "KPFormat.pcp"}}) {
        Spit(pcp / local, Slurp(r1 / remote));
        sent.push_back({local, remote, batch::ContentDigest(Slurp(r1 / remote)), stamp, 0});
        lines += stamp + " Transfered     " + local + "\r\n";
    }
    Spit(inst_.program / "BatchHistory.txt", lines);
    ASSERT_TRUE(batch::WriteSentNote(batch::SentNotePath(context.workFolder, "R0000001"), sent));
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    EXPECT_TRUE(Names(pcp).empty());
    EXPECT_EQ(History(), lines);
    EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
}

// A run that ended after deleting its sent files, just before its note:
// the next night's KPFormat.PCP (the same bytes) is sent and listed, not
// taken for the one that went before.
TEST_F(BatchDialogTest, ANoteWhoseFilesAreGoneHoldsNothingBack) {
    StartServer();
    const fs::path r1 = lumdir_ / "R0000001";
    inst_.Export(1, 2016, 5, 12, kDay1);
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    ASSERT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
    std::vector<batch::SentFile> sent;
    for (const auto& [local, remote] : {std::pair<std::string, std::string>{"KitchenPallix160512Thu.PCP", "160512.pcp"},
                                        {"KPFormat.PCP", "KPFormat.pcp"}})
        sent.push_back({local, remote, batch::ContentDigest(Slurp(r1 / remote)), "", 0});
    ASSERT_TRUE(batch::WriteSentNote(batch::SentNotePath(inst_.program / "BatchWork", "R0000001"), sent));
    const std::string format = Slurp(r1 / "KPFormat.pcp");
    fs::remove(r1 / "KPFormat.pcp");
    inst_.Export(1, 2016, 5, 13, kDay2);
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n160513.pcp\nKPFormat.pcp\n");
    EXPECT_EQ(Slurp(r1 / "KPFormat.pcp"), format);
    EXPECT_TRUE(Names(inst_.pos / "R0000001" / "PCP").empty());
    EXPECT_TRUE(Names(inst_.program / "BatchWork").empty());
}

// A file that cannot be deleted once its work is done (a day sent and
// listed, or the "convert" copy of a forecast built) is told, and the run
// ends with 2; its day is neither sent nor listed again while the file
// stays. The night it can be deleted it goes, and what waited is sent once.
TEST_F(BatchDialogTest, AFileThatCannotBeDeletedIsToldAndItsDayNotSentAgain) {
    const fs::path r1 = lumdir_ / "R0000001";
    const fs::path pcp = inst_.pos / "R0000001" / "PCP";
    const std::string both = "160512.pcp\nKPFormat.pcp\n160513.pcp\nKPFormat.pcp\n";
    const struct {
        const char* what;
        fs::path stuck;              // the file that cannot be deleted
        std::uint16_t before;        // made so before this step of the first night
        std::string listAfterSecond;  // the server's list after the second night
    } cases[] = {
        {"a day sent", pcp / "KitchenPallix160512Thu.PCP", 4, "160512.pcp\nKPFormat.pcp\n"},
        {"a forecast's convert copy", inst_.pos / "R0000001" / "convert" / "KitchenPallix160512Thu.csv", 3, both},
    };
    StartServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {inst_.pos, inst_.xwc, r1, inst_.program / "BatchWork"}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        fs::remove(inst_.program / "BatchHistory.txt");
        inst_.Export(1, 2016, 5, 12, kDay1);
        {
            // A run that ended after its conversion: the forecast waits in "convert".
            QuietView view;
            batch::BatchRun ended(view);
            ASSERT_FALSE(ended.RunStep().has_value());
        }
        const std::string told = " Not deleted    " + c.stuck.filename().string() +
                                 " for Rest. No. R0000001: Operation not permitted\r\n";
        std::unique_ptr<Unwritable> stuck;
        {
            TBatchPCPallixDlg dlg;
            std::optional<int> exitCode;
            dlg.exitProgram = [&exitCode](int code) { exitCode = code; };
            auto& run = dlg.Run();
            while (run.step < c.before) ASSERT_FALSE(run.RunStep().has_value());
            stuck = std::make_unique<Unwritable>(c.stuck, true);
            if (!stuck->Made()) GTEST_SKIP() << "no immutable files here";
            while (run.step < 5) ASSERT_FALSE(run.RunStep().has_value());
            dlg.OKBtn.Click();
            EXPECT_EQ(exitCode, batch::kExitNotAllSent);
        }
        EXPECT_EQ(Occurrences(History(), told), 1u) << History();
        EXPECT_EQ(Slurp(r1 / "list.txt"), "160512.pcp\nKPFormat.pcp\n");

        // The next night, the file still there.
        inst_.Export(1, 2016, 5, 13, kDay2);
        EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
        EXPECT_EQ(Occurrences(History(), told), 2u) << History();
        EXPECT_EQ(Slurp(r1 / "list.txt"), c.listAfterSecond);

        // The night after, it can be deleted.
        stuck->Clear();
        EXPECT_EQ(RunDialog(), batch::kExitDone);
        EXPECT_FALSE(fs::exists(c.stuck));
        EXPECT_EQ(Slurp(r1 / "list.txt"), both);
        EXPECT_EQ(Slurp(r1 / "160513.pcp"), ExpectedDayPcp(5, "Fri0513", kDay2));
        EXPECT_TRUE(Names(pcp).empty());
        EXPECT_EQ(Occurrences(History(), " Transfered     KitchenPallix160512Thu.PCP\r\n"), 1u) << History();
        EXPECT_TRUE(Names(inst_.program / "BatchWork").empty());
    }
}

// The note of a "convert" copy built and not deleted cannot be written (a
// folder in its place): the history says so, as the next run builds that
// day again.
TEST_F(BatchDialogTest, ANoteOfACopyNotDeletedThatCannotBeWrittenIsTold) {
    StartServer();
    inst_.Export(1, 2016, 5, 12, kDay1);
    {
        QuietView view;
        batch::BatchRun ended(view);
        ASSERT_FALSE(ended.RunStep().has_value());
    }
    fs::create_directories(batch::BuiltNotePath(inst_.program / "BatchWork", "R0000001") / "inside");
    Unwritable stuck(inst_.pos / "R0000001" / "convert" / "KitchenPallix160512Thu.csv", true);
    if (!stuck.Made()) GTEST_SKIP() << "no immutable files here";
    EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
    EXPECT_EQ(Occurrences(History(), " Not written    R0000001.built: Is a directory\r\n"), 1u) << History();
}

// The run's working files stay inside the installation; leftovers of a run
// that ended early are swept at the start.
TEST_F(BatchDialogTest, WorkingFilesStayInTheInstallation) {
    StartServer();
    const fs::path tmp = inst_.root / "tmp";
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string kept = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    Spit(inst_.program / "BatchWork" / "list.txt", "stale");
    Spit(inst_.program / "BatchWork" / ".list.txt.~pallix-tmp12345", "stale");
    // A settings file whose writer ended in the middle.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const fs::path halfWritten = inst_.program / (".PCPallix.ini.~pallix-" + std::to_string(gone) + "-0-1");
    Spit(halfWritten, "[Lang");
    inst_.Export(1, 2016, 5, 12, kDay1);
    inst_.Export(2, 2016, 5, 12, kDay1);
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    if (oldTmp) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_TRUE(Names(tmp).empty());
    EXPECT_TRUE(Names(inst_.program / "BatchWork").empty());
    EXPECT_FALSE(fs::exists(halfWritten));
    EXPECT_EQ(Slurp(lumdir_ / "R0000002" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
}

// A product name that makes the converter's forecast line longer than the
// master files' 127 characters: the forecast is built.
TEST_F(BatchDialogTest, AForecastLineOver127CharactersIsReadWhole) {
    StartServer();
    const std::string sauce = "Sauce " + std::string(106, 'x');
    Spit(inst_.program / "Ignore.txt", sauce + ",Sauce,1,1;\r\nOnion,Onion Rings,1,1.0;\r\n");
    inst_.Export(1, 2016, 5, 12, {{"Burger", 30, 1}, {sauce, 12, 2}, {"Nuggets", 40, 2}});
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    ASSERT_TRUE(fs::exists(inst_.pos / "R0000001" / "KitchenPallix160512Thu.csv")) << "not converted";
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
    EXPECT_EQ(History().find("Not built"), std::string::npos) << History();
}

// Values wider than their fields: the nearest value the field holds, and
// the history says so.
TEST_F(BatchDialogTest, ValuesWiderThanTheirFieldsAreFittedAndTold) {
    StartServer();
    std::string raw = "V5.3,Raw Usage\r\n1,Store\r\n1,2,-5.00,1,2,Burger,1\r\n1,2,40.0,1,2,Nuggets,2\r\n";
    std::string sales = "Period Sales\r\nLine,Time,Sales,a,b,c,d,e\r\n";
    for (int i = 0; i < 48; ++i)
        sales += "1,5/12/2016 " + std::to_string(i / 2) + (i % 2 ? ":30" : ":00") + "," +
                 (i == 12 ? std::string("123456789.6") : std::to_string(10 + i)) + ",0,0,0,0,0\r\n";
    Spit(inst_.xwc / "RawUsage_1_2016.05.12.csv", raw);
    Spit(inst_.xwc / "PeriodSales_1_2016.05.12.csv", sales);
    EXPECT_EQ(RunDialog(), batch::kExitDone);
    const std::string day = Slurp(lumdir_ / "R0000001" / "160512.pcp");
    EXPECT_NE(day.find(Frame("55,04,12,9999,")), std::string::npos);
    EXPECT_NE(day.find(Frame("29,0,04,00,000,")), std::string::npos);
    EXPECT_EQ(day.find("-0"), std::string::npos);
    const std::string history = History();
    EXPECT_NE(history.find(" Adjusted       KitchenPallix160512Thu.csv for Rest. No. R0000001: "), std::string::npos)
        << history;
    EXPECT_NE(history.find("Burger -5 as 0"), std::string::npos) << history;
    EXPECT_NE(history.find("record 55 #12 123456790 as 9999"), std::string::npos) << history;
}

// A product launched everywhere on one day: each restaurant's forecast waits
// in "New Products Found", and the history names the restaurant.
TEST_F(BatchDialogTest, NewProductsKeepOneForecastPerRestaurantAndDay) {
    StartServer();
    inst_.Export(1, 2016, 5, 13, {{"Burger", 3, 1}, {"Mystery", 9, 2}});
    inst_.Export(2, 2016, 5, 13, {{"Burger", 4, 1}, {"Mystery", 7, 2}});
    EXPECT_EQ(RunDialog(), batch::kExitNewProducts);
    const std::string name = "KitchenPallix160513Fri.csv";
    for (const char* r : {"R0000001", "R0000002"}) {
        EXPECT_EQ(Slurp(inst_.pos / "New Products Found" / r / name), Slurp(inst_.pos / r / "convert" / name)) << r;
        EXPECT_NE(History().find(" New products " + name + " for Rest. No. " + r + "\r\n"), std::string::npos) << r;
    }
    // The next run empties the folder before refilling it.
    Spit(inst_.pos / "New Products Found" / "R0000009" / "KitchenPallix160101Fri.csv", "old");
    EXPECT_EQ(RunDialog(), batch::kExitNewProducts);
    EXPECT_FALSE(fs::exists(inst_.pos / "New Products Found" / "R0000009"));
    EXPECT_TRUE(fs::exists(inst_.pos / "New Products Found" / "R0000002" / name));
}

// Exports whose forecast cannot be written (here: the restaurant's folder
// cannot be made) are told, and the run says files were not sent.
TEST_F(BatchDialogTest, ExportsNotConvertedAreTold) {
    StartServer();
    Spit(inst_.pos / "R0000003", "a file where the folder belongs");
    inst_.Export(3, 2016, 5, 12, kDay1);
    inst_.Export(1, 2016, 5, 12, kDay1);
    // A store number that is no number: not taken for restaurant 0.
    inst_.Export(4, 2016, 5, 12, kDay1);
    for (const char* kind : {"RawUsage", "PeriodSales"})
        fs::rename(inst_.xwc / (std::string(kind) + "_4_2016.05.12.csv"),
                   inst_.xwc / (std::string(kind) + "_ABC_2016.05.12.csv"));
    const std::string abc = Slurp(inst_.xwc / "RawUsage_ABC_2016.05.12.csv");
    fs::create_directories(lumdir_ / "R0000000");
    EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
    EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
    EXPECT_NE(History().find(" Not converted  RawUsage_3_2016.05.12.csv for Rest. No. R0000003: its folder cannot be "
                             "made\r\n"),
              std::string::npos)
        << History();
    EXPECT_NE(History().find(" Not converted  RawUsage_ABC_2016.05.12.csv: the store number \"ABC\" in its name is no "
                             "number\r\n"),
              std::string::npos)
        << History();
    EXPECT_TRUE(HasLine(u"Could Not Convert RawUsage_ABC_2016.05.12.csv"));
    EXPECT_EQ(Slurp(inst_.xwc / "RawUsage_ABC_2016.05.12.csv"), abc);
    EXPECT_TRUE(fs::exists(inst_.xwc / "PeriodSales_ABC_2016.05.12.csv"));
    EXPECT_FALSE(fs::exists(inst_.pos / "R0000000"));
    EXPECT_TRUE(Names(lumdir_ / "R0000000").empty());
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
}

// Exports that are no exports, beside a good pair in the same run: the
// good one is sent; the broken ones are not built or sent, stay in the
// export folder, and each gets its history line; the run ends as one with
// failures.
TEST_F(BatchDialogTest, BrokenExportsAreNotSentAndAreTold) {
    StartServer();
    inst_.Export(1, 2016, 5, 12, kDay1);  // good
    struct Broken {
        const char* raw;
        std::function<void()> make;
        const char* reason;
    };
    const fs::path xwc = inst_.xwc;
    const std::vector<Broken> broken{
        {"RawUsage_2_2016.05.14.csv",
         [&] {
             inst_.Export(2, 2016, 5, 14, kDay1);
             std::string noise;
             for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251));
             Spit(xwc / "RawUsage_2_2016.05.14.csv", noise);
         },
         "it is not a text export"},
        {"RawUsage_1_2016.05.13.csv",
         [&] {
             inst_.Export(1, 2016, 5, 13, kDay2);
             Spit(xwc / "PeriodSales_1_2016.05.13.csv", Slurp(xwc / "PeriodSales_1_2016.05.13.csv").substr(0, 700));
         },
         "PeriodSales_1_2016.05.13.csv holds only "},
        {"RawUsage_2_2016.05.12.csv",
         [&] {
             inst_.Export(2, 2016, 5, 12, kDay1);
             const std::string raw = Slurp(xwc / "RawUsage_2_2016.05.12.csv");
             Spit(xwc / "RawUsage_2_2016.05.12.csv", raw.substr(raw.find("\r\n", raw.find("\r\n") + 2) + 2));
         },
         "its header lines are missing (a product line stands in their place)"},
        {"RawUsage_2_2016.05.13.csv",
         [&] {
             inst_.Export(2, 2016, 5, 13, kDay2, true);
             Spit(xwc / "PeriodSales_2_2016.05.13.csv", Slurp(xwc / "PeriodSales_2_2016.05.13.csv").substr(0, 1500));
         },
         "PeriodSales_2_2016.05.13.csv holds only "},
        {"RawUsage_2_2016.05.15.csv",
         [&] {
             inst_.Export(2, 2016, 5, 15, kDay1);
             fs::remove(xwc / "PeriodSales_2_2016.05.15.csv");
         },
         "its partner PeriodSales_2_2016.05.15.csv is missing"},
        {"RawUsage_1_2016.05.15.csv",
         [&] {
             inst_.Export(1, 2016, 5, 15, kDay1);
             const std::string raw = Slurp(xwc / "RawUsage_1_2016.05.15.csv");
             Spit(xwc / "RawUsage_1_2016.05.15.csv", raw.substr(0, raw.size() - 3));
         },
         "its last line has no line end (it may still be being written)"},
        {"RawUsage_2_2016.05.16.csv",
         [&] {
             inst_.Export(2, 2016, 5, 16, kDay1);
             fs::resize_file(xwc / "RawUsage_2_2016.05.16.csv", kMaxExportBytes + 1);
         },
         "it cannot be read: File too large"},
    };
    for (const Broken& b : broken) b.make();
    std::map<std::string, std::string> exports;
    for (const auto& e : fs::directory_iterator(xwc)) exports[e.path().filename().string()] = Slurp(e.path());

    EXPECT_EQ(RunDialog(), batch::kExitNotAllSent);
    EXPECT_EQ(lines_.front(), u"Not All Files Sent - See BatchHistory.txt");
    EXPECT_TRUE(endShown_);
    EXPECT_EQ(Slurp(lumdir_ / "R0000001" / "list.txt"), "160512.pcp\nKPFormat.pcp\n");
    for (const char* day : {"160513.pcp", "160514.pcp", "160515.pcp"}) {
        EXPECT_FALSE(fs::exists(lumdir_ / "R0000001" / day)) << day;
        EXPECT_FALSE(fs::exists(lumdir_ / "R0000002" / day)) << day;
    }
    EXPECT_FALSE(fs::exists(lumdir_ / "R0000002" / "160512.pcp"));
    const std::string history = History();
    for (const Broken& b : broken) {
        const std::string folder = std::string("R000000") + b.raw[9];
        const std::string line = " Not converted  " + std::string(b.raw) + " for Rest. No. " + folder + ": " + b.reason;
        EXPECT_NE(history.find(line), std::string::npos) << line << "\n" << history;
        EXPECT_TRUE(HasLine(u"Could Not Convert " + Utf8ToWide(b.raw) + u" for Rest. No. " + Utf8ToWide(folder)));
    }
    // Nothing lost: the exports wait where the operator left them, and no
    // forecast of theirs was made.
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(xwc)) after[e.path().filename().string()] = Slurp(e.path());
    EXPECT_EQ(after, exports);
    EXPECT_FALSE(fs::exists(inst_.pos / "R0000002" / "KitchenPallix160512Thu.csv"));
    EXPECT_FALSE(fs::exists(inst_.pos / "R0000001" / "KitchenPallix160513Fri.csv"));
}

}  // namespace

namespace {

// Counts how often the list measures a line.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable long measured = 0;
};

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    long paints = 0;
};

void BatchDialogTest::ShowWithTwoHundredForecasts(TBatchPCPallixDlg& dlg) {
    for (int store = 1; store <= 20; ++store)
        for (int day = 1; day <= 10; ++day) inst_.Export(store, 2016, 5, day, kDay1);
    dlg.exitProgram = [](int) {};
    auto* firstPaint = new PaintCounter(static_cast<QListWidget*>(dlg.ListBox1.Widget())->viewport());
    // Painted without running a step.
    auto runsSteps = std::exchange(dlg.OnPaint, nullptr);
    dlg.Show();
    // The ceiling only ends a hang.
    QElapsedTimer ceiling;
    ceiling.start();
    while (firstPaint->paints == 0 && ceiling.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    dlg.OnPaint = std::move(runsSteps);
    ASSERT_GT(firstPaint->paints, 0) << "the dialog was never painted";
    ASSERT_EQ(dlg.Run().step, 0);
    delete firstPaint;
}

// The bar moves with every step and forecast, but is painted only with the
// status lines (at most ten times a second), not once per forecast; where
// it stands at the end of a step is where it would stand had it been
// painted every time. The installation's clock stands still: within a step
// the lines are painted once, and once more when it ends.
TEST_F(BatchDialogTest, TheBarIsPaintedWithTheStatusLinesNotForEachForecast) {
    TBatchPCPallixDlg dlg;
    ShowWithTwoHundredForecasts(dlg);
    auto* list = static_cast<QListWidget*>(dlg.ListBox1.Widget());
    auto* listPaints = new PaintCounter(list->viewport());
    auto* barPaints = new PaintCounter(dlg.ProgressBar1.Widget());
    // One step per paint, as the window runs them (without the event loop,
    // so that nothing else paints).
    int steps = 0;
    for (; dlg.Run().step < 4; ++steps) dlg.FormPaint();
    ASSERT_EQ(steps, 4);
    // Steps 0 to 3 and the 200 forecasts built: 204 steps of 10 on 0 to 100.
    EXPECT_EQ(dlg.ProgressBar1.Position(), 40);
    EXPECT_GE(listPaints->paints, steps);
    EXPECT_LE(listPaints->paints, 2 * steps);
    EXPECT_LE(barPaints->paints, listPaints->paints);
}

// A new status line costs the same however many lines the list holds: the
// list does not measure all its lines again for each one.
TEST_F(BatchDialogTest, AStatusLineCostsTheSameAtTheLastLineAsAtTheFirst) {
    TBatchPCPallixDlg dlg;
    ShowWithTwoHundredForecasts(dlg);
    auto* list = static_cast<QListWidget*>(dlg.ListBox1.Widget());
    auto* counter = new CountingDelegate(list);
    list->setItemDelegate(counter);
    auto& run = dlg.Run();
    while (run.step < 4) ASSERT_FALSE(run.RunStep().has_value());
    const int lines = dlg.ListBox1.Count();
    ASSERT_GT(lines, 200);
    // Measuring every line for each new one would be lines^2 / 2 (20000).
    EXPECT_LT(counter->measured, 4L * lines) << lines << " lines";
}

}  // namespace
