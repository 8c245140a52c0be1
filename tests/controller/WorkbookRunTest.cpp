// The planning workbook runs of the Data Transfer page and the label
// printer's FTP transfer: hand-fired ticks, a shell standing in for the
// script host (the scripts log their arguments and working folder), a
// logging spreadsheet program and the tests' FTP server on 127.0.0.1.
#include "PlanTestSupport.h"

#include "controller/LabelPrinterTransfer.h"
#include "controller/forms/TDataTransfer.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "tests/common/FtpTestServer.h"
#include "ui/Timer.h"

#include <QWidget>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pallix::plantest {
namespace {

using testutil::CountEvents;
using testutil::FtpServer;
using testutil::HavePyftpdlib;
using testutil::WaitForEvents;

// StartServer gives this log-in to the FTP server and LabelPrinterAt writes it to the defaults, so
// the two agree unless a test passes another password.
constexpr const char* kUser = "lp2-user";
constexpr const char* kPassword = "tq5wzb";
// The box the quiet connection test brings up in the tests that set up no label printer. It opens
// during the button press, so it has to be expected before the click.
constexpr const char16_t kTestNotFound[] = u"**** Host Name Not Found ****\n**** Check Name and Retry****";

// A missing file gives an empty vector, so a log that was never written compares as no lines. A
// logged run leaves its working folder, its own path and one bracketed line per argument: five
// lines for a script with three arguments, three for the spreadsheet with one.
std::vector<std::string> Lines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Replaces what the file held. The stream is a temporary that closes at the end of its statement,
// so the text is on disk before the mode changes or a program starts the file.
void WriteText(const std::filesystem::path& file, const std::string& text, bool executable = false)
{
    std::ofstream(file, std::ios::binary) << text;
    if (executable)
        std::filesystem::permissions(file, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

// A port on 127.0.0.1 that nobody listens on.
int ClosedPort()
{
    // The zeroed address carries port 0, which asks the kernel to pick a free port, and
    // getsockname reads back which one it was. The socket never listens and is closed again, so a
    // connection to that port is refused.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(sock, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

// Joins the page to a real LabelPrinterLink through the page's callbacks. A test presses a button,
// which arms the run, and then fires GVTSTimer until the run is idle; the evidence is in the
// script logs, the server's folder and event log, and the counters below.
class WorkbookRunTest : public PlanTest {
protected:
    // The base class comes first because the paths below are built from its dir_. The drive
    // mapping, settings and scripts are in place before the page is constructed.
    void SetUp() override
    {
        PlanTest::SetUp();
        Timer::SetDrivenByHand(true);
        // Maps drive C: to a folder of the test, so C:\POSDataForXWC is workbook_ and C:\out is
        // pos_. Settings can then hold Windows paths while the checks look at the real files.
        setenv("PALLIX_DRIVES", ("C=" + (dir_ / "drive_c").string()).c_str(), 1);
        program_ = dir_ / "POSInterface";
        workbook_ = dir_ / "drive_c" / "POSDataForXWC";
        pos_ = dir_ / "drive_c" / "out";
        std::filesystem::create_directories(workbook_);
        std::filesystem::create_directories(pos_);
        MainSettings& main = MainWindowSettings();
        main.SetGVTSDirectory("C:\\POSDataForXWC\\");
        main.SetGVTSFileName("Global VTS_2011-01a.xls");
        main.SetGVTSFlag(true);
        main.SetLP2Enabled(true);
        // The digits 161215 in this name are the forecast date, so a script run that takes the
        // date gets 12/22/2016 unless a test sets another path.
        SetForecastPath("C:\\out\\KitchenPallix161215Thu.csv");
        // The preparing script writes the two lists unless told otherwise.
        WriteScript("pcp2gvtsPREP.vbs", "prep.log",
                    "[ -f \"" + (dir_ / "write-nothing").string() + "\" ] || {\n"
                    "  printf 'P01,Burger\\nP02,Fries\\n' > \"" + (pos_ / "PRODUCT.PCP").string() + "\"\n"
                    "  printf 'L1,Burger,12\\n' > \"" + (pos_ / "PREPLIST.PCP").string() + "\"\n"
                    "}\n");
        WriteScript("pcp2gvts.vbs", "print.log", "");
        // Logs in the same layout as WriteScript. It needs the executable bit because it is
        // started as a program itself, whereas the .vbs files are handed to /bin/sh, which only
        // reads them.
        WriteText(dir_ / "sheet.sh",
                  "#!/bin/sh\n{ pwd; printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> \"" +
                      (dir_ / "sheet.log").string() + "\"\n",
                  true);
        setenv("PALLIX_SCRIPT_HOST", "/bin/sh", 1);
        setenv("PALLIX_SPREADSHEET", (dir_ / "sheet.sh").c_str(), 1);

        page_ = std::make_unique<TDataTransfer>();
        // The link reports through the page's own controls, which is why tests can read
        // ProgressBar1 and GVTSMessage after a transfer.
        link_.SetView(&page_->LabelPrinterProgress());
        link_.SetTimeLimits(std::chrono::seconds(30), std::chrono::seconds(30));
        page_->setFtpTestInteractive = [this](bool on) { link_.SetTestInteractive(on); };
        // Reads the host from the settings file at each test instead of once here, so a test may
        // still change the settings after SetUp.
        page_->testFTP = [this] {
            ++tests_;
            link_.Test(ReadLabelPrinterLogin(SettingsFilePath()).host);
        };
        // The count and the result are kept apart: transferred_ is false both when no transfer ran
        // and when one failed, and transfers_ tells the two cases apart.
        page_->ftpRenameFiles = [this] {
            ++transfers_;
            transferred_ = link_.Transfer();
        };
    }
    void TearDown() override
    {
        // The page goes first, while its timers are still driven by hand and the environment still
        // points at the test's programs. The base class, set up first, is torn down last.
        page_.reset();
        unsetenv("PALLIX_SCRIPT_HOST");
        unsetenv("PALLIX_SPREADSHEET");
        unsetenv("PALLIX_DRIVES");
        Timer::SetDrivenByHand(false);
        PlanTest::TearDown();
    }

    // Writes straight to the settings file, so a test can change the forecast between two calls on
    // the same page.
    void SetForecastPath(const std::string& path)
    {
        IniFile(SettingsFilePath()).WriteString("LastFileLoaded", "FileName", path);
    }

    // A script that logs its working folder, its own path and its arguments.
    void WriteScript(const std::string& name, const std::string& log, const std::string& body)
    {
        // The log is appended to, so a second run would show as extra lines. The body comes after
        // the logging, so a script that fails or waits there has already recorded its arguments.
        WriteText(program_ / name, "{ pwd; printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> \"" +
                                       (dir_ / log).string() + "\"\n" + body);
    }

    // The installation's defaults point the label printer at `port`.
    void LabelPrinterAt(int port, const std::string& password = kPassword)
    {
        // These values go into the defaults file beside the scripts, not into the settings file.
        // LabelPrinterRunEndToEnd checks which of them the settings file holds after a run.
        IniFile file(program_ / "PCPallixDefaults.ini");
        file.WriteString("GVTS", "Host", "127.0.0.1");
        file.WriteInt("GVTS", "Port", port);
        file.WriteString("GVTS", "Username", kUser);
        file.WriteString("GVTS", "Password", password);
        file.WriteInt("GVTS", "Passive", 1);
    }

    // The printer folder is the server's root, so an uploaded file can be read there directly. The
    // server chooses its port, so a test must call this before it passes Port() to LabelPrinterAt.
    void StartServer()
    {
        std::filesystem::create_directories(dir_ / "printer");
        server_ = std::make_unique<FtpServer>(dir_ / "printer", kUser, kPassword, "", events());
        ASSERT_GT(server_->Port(), 0) << "the test FTP server did not start";
    }
    // The server's log of connections, which CountEvents and WaitForEvents read.
    std::filesystem::path events() const { return dir_ / "ftp-events.txt"; }

    // Fires GVTSTimer until the run is idle again; the captions each tick
    // left on GVTSMessage while it was shown.
    std::vector<std::u16string> RunToIdle()
    {
        // Holds one entry per tick, taken after the tick. The tick that reaches idle also hides
        // the message, so the last entry is empty and the last caption shown is the one before it.
        std::vector<std::u16string> captions;
        for (int ticks = 0; page_->GVTSState() != TDataTransfer::GVTSIdle; ++ticks) {
            // A limit on the ticks turns a run that never ends into a failed test instead of a
            // hanging one.
            if (ticks > 5000) {
                ADD_FAILURE() << "the run did not end";
                break;
            }
            EXPECT_TRUE(page_->GVTSTimer.Fire());
            captions.push_back(page_->GVTSMessage.Visible() ? page_->GVTSMessage.Caption() : u"");
        }
        // Checked after each run, whatever started it: an idle page has its timer stopped, the
        // label printer flag cleared and the message hidden, so that the next press starts afresh.
        EXPECT_FALSE(page_->GVTSTimer.Enabled());
        EXPECT_FALSE(page_->GVTSLabelPrinter());
        EXPECT_FALSE(page_->GVTSMessage.Visible());
        return captions;
    }

    // The first argument of both scripts as the log shows it: the brackets come from the logging,
    // and the slash at the end matches the backslash that ends the folder in the settings.
    std::string WorkbookFolderArg() const { return "[" + workbook_.string() + "/]"; }

    // program_ holds the scripts and the defaults file, workbook_ is the working folder the
    // programs start in, and pos_ is where the preparing script leaves its lists.
    std::filesystem::path program_, workbook_, pos_;
    std::unique_ptr<TDataTransfer> page_;
    LabelPrinterLink link_;
    std::unique_ptr<FtpServer> server_;
    // Both counters move only when the page calls back. A test that calls link_.Transfer() itself
    // leaves them at 0.
    int tests_ = 0;
    int transfers_ = 0;
    bool transferred_ = false;
};

// The date is read as yymmdd from the six digits before the weekday, whatever precedes them, and
// seven days are added. So 161229 rolls over into 01/05/2017, 160222 lands on the leap day
// 02/29/2016, and 991231 is taken as 2099 and gives 01/07/2100.
TEST_F(WorkbookRunTest, DateArgumentIsTheForecastDatePlusAWeek)
{
    const struct {
        const char* path;
        const char* date;  // empty: the box
    } cases[] = {
        {"C:\\out\\KitchenPallix161215Thu.csv", "12/22/2016"},
        {"C:\\out\\KitchenPallix161229Thu.csv", "01/05/2017"},
        {"C:\\out\\KitchenPallix160222Mon.csv", "02/29/2016"},
        {"D:\\Forecasts\\sub\\X991231Fri.csv", "01/07/2100"},
        {"C:\\out\\None", ""},
        {"C:\\out\\KitchenPallix161315Thu.csv", ""},  // month 13
        {"C:\\out\\KitchenPallix170229Wed.csv", ""},  // no such day
        {"C:\\out\\KitchenPallix16x215Thu.csv", ""},
        {"KitchenPallix161215Thu.csv", ""},  // no folder: no name
    };
    for (const auto& c : cases) {
        SetForecastPath(c.path);
        // The answer has to be queued before the call, because the box opens and closes inside
        // GetGVTSDate.
        if (!*c.date)
            modal_->Expect(ModalKind::MessageBox, u"Unable to create\nGVTS Date", IDOK);
        EXPECT_EQ(page_->GetGVTSDate(), c.date) << c.path;
        if (!*c.date) {
            // Stops here when no box was shown, since back() on an empty list is undefined.
            ASSERT_FALSE(modal_->Asked().empty());
            EXPECT_EQ(modal_->Asked().back().caption, u"GVTS DATE");
        }
    }
}

TEST_F(WorkbookRunTest, PrintRunWithoutAForecastStillRunsWithAnEmptyDate)
{
    SetForecastPath("C:\\out\\None");
    ExpectStandardBox(u"Unable to create\nGVTS Date");
    page_->PrintOnlyClick();
    // The click only arms the run. The script is started from a later tick, so nothing has been
    // logged at this point.
    EXPECT_EQ(page_->GVTSState(), TDataTransfer::GVTSStartPending);
    EXPECT_TRUE(page_->GVTSTimer.Enabled());
    const auto captions = RunToIdle();
    ASSERT_GE(captions.size(), 4u);
    EXPECT_EQ(captions[0], u"Running GVTS");
    // The missing date still arrives as an argument of its own, logged as [], so the script's
    // third parameter is present but empty.
    EXPECT_EQ(Lines(dir_ / "print.log"),
              (std::vector<std::string>{workbook_.string(), (program_ / "pcp2gvts.vbs").string(), WorkbookFolderArg(),
                                        "[Global VTS_2011-01a.xls]", "[]"}));
    EXPECT_EQ(transfers_, 0) << "a print run never ends with the transfer";
    EXPECT_EQ(tests_, 0);
}

TEST_F(WorkbookRunTest, LabelPrinterRunEndToEnd)
{
    if (!HavePyftpdlib())
        GTEST_SKIP() << "no pyftpdlib";
    // The server must be up first, since its port is known only then.
    StartServer();
    LabelPrinterAt(server_->Port());
    // Yesterday's lists lie in the POS folder.
    WriteText(pos_ / "PRODUCT.PCP", "yesterday\n");
    WriteText(pos_ / "PREPLIST.PCP", "yesterday\n");
    // The quiet test finds the printer where the settings say, the first
    // time too: no box.
    page_->OnClickSendGVTSFiles();
    EXPECT_EQ(tests_, 1);
    EXPECT_TRUE(page_->GVTSLabelPrinter());

    const auto captions = RunToIdle();
    ASSERT_GE(captions.size(), 4u);
    EXPECT_EQ(captions.front(), u"Running GVTS");
    EXPECT_TRUE(page_->GVTSMessage.Widget()->font().italic());
    EXPECT_EQ(page_->GVTSMessage.Width(), 721) << "centred across the page";
    // The last entry is the empty one from the tick that went idle, so the last visible caption is
    // second from the end.
    EXPECT_EQ(captions[captions.size() - 2], u"Connecting To Label Pallix");
    EXPECT_EQ(transfers_, 1);
    EXPECT_TRUE(transferred_);
    // The label is hidden by now but keeps its last text, so the reply can still be read from it.
    EXPECT_EQ(page_->GVTSMessage.Caption(), u"Transfer complete.") << "the server's last reply without its code";

    // The folder, the workbook name and the forecast date plus a week, 12/15/2016 to 12/22/2016,
    // in the order the script receives them.
    EXPECT_EQ(Lines(dir_ / "prep.log"),
              (std::vector<std::string>{workbook_.string(), (program_ / "pcp2gvtsPREP.vbs").string(),
                                        WorkbookFolderArg(), "[Global VTS_2011-01a.xls]", "[12/22/2016]"}));
    // The lists arrive under the extension NEW although they lie on the disk as PCP. Their content
    // is the script's, which shows that yesterday's files were replaced before the transfer.
    EXPECT_EQ(ReadAll(dir_ / "printer" / "PRODUCT.NEW"), "P01,Burger\nP02,Fries\n");
    EXPECT_EQ(ReadAll(dir_ / "printer" / "PREPLIST.NEW"), "L1,Burger,12\n");

    // The connection values are now in the settings file too, but the password is not. The search
    // over the raw file also catches it under a different section or key.
    IniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.ReadString("GVTS", "Host"), "127.0.0.1");
    EXPECT_EQ(ini.ReadInt("GVTS", "Port", 0), server_->Port());
    EXPECT_EQ(ini.ReadString("GVTS", "Username"), kUser);
    EXPECT_EQ(ini.ReadInt("GVTS", "Passive", 0), 1);
    EXPECT_FALSE(ini.KeyExists("GVTS", "Password"));
    EXPECT_EQ(ReadAll(SettingsFilePath()).find(kPassword), std::string::npos);

    // A second press on the same page must run through again, with its own test and its own
    // transfer.
    page_->OnClickSendGVTSFiles();
    EXPECT_EQ(tests_, 2);
    RunToIdle();
    EXPECT_EQ(transfers_, 2);
    // Two transfers and two tests reached the server; each closed its link.
    EXPECT_TRUE(WaitForEvents(events(), "disconnect", 4));
    // Counted after the wait, when the four links have closed, so a connection beyond the expected
    // four would show up here.
    EXPECT_EQ(CountEvents(events(), "connect"), 4);
}

// Three failures, each one step further into the transfer: no connection, a refused log-in, a
// missing list. The link is called directly, so no script runs and the page's timer plays no part.
TEST_F(WorkbookRunTest, TransferFailuresShowTheirBoxesAndCloseTheConnection)
{
    if (!HavePyftpdlib())
        GTEST_SKIP() << "no pyftpdlib";
    StartServer();
    // Unreachable host.
    LabelPrinterAt(ClosedPort());
    ExpectStandardBox(u"Host Name Not Found\nCheck Settings and Retry");
    // Gives the bar a known range and start. It stays at 0 when no connection is made and stands
    // at 5 once the server was reached but refused the log-in.
    page_->ProgressBar1.SetMax(100);
    page_->ProgressBar1.SetPosition(0);
    EXPECT_FALSE(link_.Transfer());
    EXPECT_EQ(modal_->Asked().back().caption, u"FTP Host Name");
    EXPECT_EQ(page_->ProgressBar1.Position(), 0);

    // Refused log-in: the connection does not stay open.
    LabelPrinterAt(server_->Port(), "not the password");
    // Removes the port from the settings file so that the one just written to the defaults is
    // used, and this attempt reaches the server instead of the closed port.
    IniFile(SettingsFilePath()).DeleteKey("GVTS", "Port");
    ExpectStandardBox(u"Login Failed\nCheck Settings and Retry");
    EXPECT_FALSE(link_.Transfer());
    EXPECT_EQ(modal_->Asked().back().caption, u"FTP Log In");
    EXPECT_EQ(page_->ProgressBar1.Position(), 5);
    ASSERT_TRUE(WaitForEvents(events(), "disconnect", 1));

    // No PRODUCT.PCP: PREPLIST.PCP is not sent either, and the link closes.
    LabelPrinterAt(server_->Port());
    // Only the second list exists. PRODUCT goes first, so its failure must end the transfer before
    // PREPLIST is tried; the box names the file by its name on the printer.
    WriteText(pos_ / "PREPLIST.PCP", "L1\n");
    ExpectStandardBox(u"PRODUCT.NEW File transfer failure\nCheck Settings and Retry");
    EXPECT_FALSE(link_.Transfer());
    EXPECT_EQ(modal_->Asked().back().caption, u"File Transfer");
    ASSERT_TRUE(WaitForEvents(events(), "disconnect", 2));
    // Two, not three: the first attempt went to the closed port and never reached this server.
    EXPECT_EQ(CountEvents(events(), "connect"), 2);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "printer" / "PREPLIST.NEW"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "printer" / "PRODUCT.NEW"));
}

// Yesterday's lists must be gone before the script runs. Otherwise a script that writes nothing
// would leave them to be sent as today's.
TEST_F(WorkbookRunTest, StaleListsAreNeverSentWhenTheScriptWritesNothing)
{
    if (!HavePyftpdlib())
        GTEST_SKIP() << "no pyftpdlib";
    StartServer();
    LabelPrinterAt(server_->Port());
    link_.SetHost("127.0.0.1");
    // The preparing script from SetUp looks only for the existence of this file, so empty content
    // is enough to make it skip both lists.
    WriteText(dir_ / "write-nothing", "");
    // Written in lower case on purpose: the clean-up has to find the list whatever the case of its
    // name, also on a file system that tells the cases apart.
    WriteText(pos_ / "product.pcp", "yesterday\n");
    WriteText(pos_ / "PREPLIST.PCP", "yesterday\n");
    page_->OnClickSendGVTSFiles();
    // Expected after the press, because this box comes from the transfer during the ticks and not
    // from the click.
    ExpectStandardBox(u"PRODUCT.NEW File transfer failure");
    RunToIdle();
    EXPECT_EQ(transfers_, 1);
    EXPECT_FALSE(transferred_);
    EXPECT_FALSE(std::filesystem::exists(pos_ / "product.pcp"));
    EXPECT_FALSE(std::filesystem::exists(pos_ / "PREPLIST.PCP"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "printer" / "PRODUCT.NEW"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "printer" / "PREPLIST.NEW"));
}

// The POS folder's name holds an accent, kept in the code page in the
// settings file: the clean-up before the script and the transfer after it
// find the lists under the name the file system gives that folder.
TEST_F(WorkbookRunTest, APosFolderWithAnAccentTakesTheLabelFiles)
{
    if (!HavePyftpdlib())
        GTEST_SKIP() << "no pyftpdlib";
    StartServer();
    LabelPrinterAt(server_->Port());
    const auto folder = dir_ / "drive_c" / "Sortie Cr\u00e8me";
    std::filesystem::create_directories(folder);
    // The same folder name in two encodings: here the accented letter is the single byte E8, while
    // the folder made above has it as the two UTF-8 bytes C3 A8.
    IniFile(SettingsFilePath()).WriteString("POS File Directory", "Path", "C:\\Sortie Cr\xe8me");
    WriteText(folder / "PRODUCT.PCP", "yesterday\n");
    WriteText(folder / "PREPLIST.PCP", "yesterday\n");
    // Today's script writes its lists into that folder.
    WriteScript("pcp2gvtsPREP.vbs", "prep.log",
                "printf 'P01,Burger\\n' > \"" + (folder / "PRODUCT.PCP").string() + "\"\n"
                "printf 'L1,Burger,12\\n' > \"" + (folder / "PREPLIST.PCP").string() + "\"\n");
    page_->OnClickSendGVTSFiles();
    RunToIdle();
    EXPECT_TRUE(transferred_);
    EXPECT_EQ(ReadAll(dir_ / "printer" / "PRODUCT.NEW"), "P01,Burger\n");
    EXPECT_EQ(ReadAll(dir_ / "printer" / "PREPLIST.NEW"), "L1,Burger,12\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "drive_c" / "Sortie Cr\xe8me")) << "no folder under the raw bytes";
}

// A preparing script that fails (its exit code, or an empty product list)
// sends nothing: the printer keeps its good lists, and the manager is told.
TEST_F(WorkbookRunTest, AFailedScriptSendsNothingAndSaysSo)
{
    if (!HavePyftpdlib())
        GTEST_SKIP() << "no pyftpdlib";
    StartServer();
    LabelPrinterAt(server_->Port());
    // Each body runs with P and L set to the two list paths, and ": >" creates an empty file. The
    // second case has good lists but a failing exit code and the third the reverse, so either sign
    // alone must stop the transfer.
    const struct {
        const char* what;
        const char* body;
        const char16_t* box;
    } cases[] = {
        {"empty list, exit 1", ": > \"$P\"; printf 'L1\\n' > \"$L\"; exit 1\n", u"ended with code 1"},
        {"good lists, exit 3", "printf 'P1\\n' > \"$P\"; printf 'L1\\n' > \"$L\"; exit 3\n", u"ended with code 3"},
        {"empty list, exit 0", ": > \"$P\"; printf 'L1\\n' > \"$L\"\n", u"PRODUCT.PCP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts known lists on the printer before each case, so that an upload, even of an empty
        // file, would change them.
        WriteText(dir_ / "printer" / "PRODUCT.NEW", "good\n");
        WriteText(dir_ / "printer" / "PREPLIST.NEW", "good\n");
        WriteScript("pcp2gvtsPREP.vbs", "prep.log",
                    "P=\"" + (pos_ / "PRODUCT.PCP").string() + "\"; L=\"" + (pos_ / "PREPLIST.PCP").string() + "\"\n" +
                        c.body);
        page_->OnClickSendGVTSFiles();
        modal_->Expect(ModalKind::MessageBox, c.box, IDOK);
        const auto captions = RunToIdle();
        ASSERT_FALSE(modal_->Asked().empty());
        EXPECT_NE(modal_->Asked().back().text.find(u"Nothing was sent to Label Pallix"), std::u16string::npos);
        EXPECT_EQ(transfers_, 0);
        // The run must end before the transfer step, so its caption may not appear on a single
        // tick.
        EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Connecting To Label Pallix"), 0);
        EXPECT_NE(page_->GVTSMessage.Caption(), u"Transfer complete.");
        EXPECT_EQ(ReadAll(dir_ / "printer" / "PRODUCT.NEW"), "good\n");
        EXPECT_EQ(ReadAll(dir_ / "printer" / "PREPLIST.NEW"), "good\n");
    }
    // A print script that fails says so too.
    WriteScript("pcp2gvts.vbs", "print.log", "exit 2\n");
    // The print run sends nothing in any case, but its exit code is reported in the same way.
    page_->PrintOnlyClick();
    modal_->Expect(ModalKind::MessageBox, u"ended with code 2", IDOK);
    RunToIdle();
    EXPECT_EQ(transfers_, 0);
}

TEST_F(WorkbookRunTest, SpreadsheetGetsTheWorkbookAsItsOneArgument)
{
    // A name with blanks, an apostrophe and double quotes. It has to arrive whole as a single
    // argument, which fails if the command passes through a shell or is split at the blanks.
    MainWindowSettings().SetGVTSFileName("Week's \"plan\" 1.xls");
    page_->GVTS_Click();
    EXPECT_FALSE(page_->GVTSLabelPrinter());
    RunToIdle();
    EXPECT_EQ(Lines(dir_ / "sheet.log"),
              (std::vector<std::string>{workbook_.string(), (dir_ / "sheet.sh").string(),
                                        "[" + (workbook_ / "Week's \"plan\" 1.xls").string() + "]"}));
    EXPECT_EQ(transfers_, 0);
}

// The settings hold the workbook's folder and name as 8-bit text in the
// ANSI code page; the outside programs and the file system get them in the
// file system's own form.
TEST_F(WorkbookRunTest, WorkbookNamesInTheCodePageReachTheProgramsAsFileNames)
{
    // The folder on disk has its accents in UTF-8, C3 A9 for each, while the two settings below
    // hold the single byte E9.
    const auto folder = dir_ / "drive_c" / "Plans \u00e9t\u00e9";
    std::filesystem::create_directories(folder);
    MainWindowSettings().SetGVTSDirectory("C:\\Plans \xe9t\xe9\\");
    MainWindowSettings().SetGVTSFileName("Semaine \xe9t\xe9.xls");
    page_->GVTS_Click();
    RunToIdle();
    EXPECT_EQ(Lines(dir_ / "sheet.log"),
              (std::vector<std::string>{folder.string(), (dir_ / "sheet.sh").string(),
                                        "[" + (folder / "Semaine \u00e9t\u00e9.xls").string() + "]"}));
    // The print script takes the folder and the workbook name as separate arguments, whereas the
    // spreadsheet got them joined, so both ways of passing the name are checked.
    page_->PrintOnlyClick();
    RunToIdle();
    EXPECT_EQ(Lines(dir_ / "print.log"),
              (std::vector<std::string>{folder.string(), (program_ / "pcp2gvts.vbs").string(),
                                        "[" + folder.string() + "/]", "[Semaine \u00e9t\u00e9.xls]", "[12/22/2016]"}));
}

// A press during a run starts nothing and says so on the page, not in a
// box: a box would stay open after the run behind it ended, and the run's
// own boxes would open on top of it.
TEST_F(WorkbookRunTest, AButtonPressedDuringARunStartsNothing)
{
    // The print script waits for a file before it ends.
    const auto gate = dir_ / "gate";
    // Holds the script, and with it the run, in the running state until the gate file appears. The
    // log is written before the loop, so the start is already recorded.
    WriteScript("pcp2gvts.vbs", "print.log",
                "while [ ! -f \"" + gate.string() + "\" ]; do sleep 0.05; done\n");
    page_->PrintOnlyClick();
    // Two ticks take the run from the armed state to the running one.
    page_->GVTSTimer.Fire();
    page_->GVTSTimer.Fire();
    ASSERT_EQ(page_->GVTSState(), TDataTransfer::GVTSRunning);
    // The three ways to start a run. The press that would send to the printer must not set the
    // label printer flag either, or the print run under way would end with a transfer.
    for (auto press : {&TDataTransfer::PrintOnlyClick, &TDataTransfer::GVTS_Click,
                       &TDataTransfer::OnClickSendGVTSFiles}) {
        (page_.get()->*press)();
        EXPECT_EQ(page_->GVTSState(), TDataTransfer::GVTSRunning);
        EXPECT_FALSE(page_->GVTSLabelPrinter());
        EXPECT_TRUE(page_->GVTSMessage.Visible());
        EXPECT_EQ(page_->GVTSMessage.Caption(), u"GVTS is still running - please wait until it has finished");
    }
    EXPECT_TRUE(modal_->Asked().empty());
    EXPECT_EQ(tests_, 0);
    // Opens the gate: the script ends and the remaining ticks can bring the run to idle.
    WriteText(gate, "");
    RunToIdle();
    // One run logs five lines, so a second start would have made ten.
    EXPECT_EQ(Lines(dir_ / "print.log").size(), 5u) << "one script ran";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "sheet.log"));
    EXPECT_EQ(transfers_, 0);
}

TEST_F(WorkbookRunTest, AFailedStartReturnsToIdleWithoutATransfer)
{
    const auto host = dir_ / "no-such-host";
    // Each box names the path in its Windows form, as the rest of the
    // program does.
    const std::u16string hostText = Utf8ToWide(ToWindowsPath(host));
    const std::u16string scriptText = Utf8ToWide(ToWindowsPath(program_ / "pcp2gvtsPREP.vbs"));
    // The faults add up, since no case undoes the one before. The missing script is reported
    // although the host is still wrong, and the missing folder although both others remain, so the
    // checks go folder, script, host.
    const struct {
        const char* what;
        std::function<void()> breakIt;
        std::u16string box;
    } cases[] = {
        {"no script host", [&] { setenv("PALLIX_SCRIPT_HOST", host.c_str(), 1); },
         u"The script host could not be started:\n" + hostText},
        {"missing script", [&] { std::filesystem::remove(program_ / "pcp2gvtsPREP.vbs"); },
         u"The script was not found:\n" + scriptText},
        {"missing workbook folder", [&] { std::filesystem::remove_all(workbook_); },
         u"The workbook folder was not found:\nC:\\POSDataForXWC"},
    };
    for (const auto& c : cases) {
        c.breakIt();
        // With no printer set up, the quiet test fails first, during the press. The box of the
        // failed start follows on the tick.
        modal_->Expect(ModalKind::MessageBox, kTestNotFound, IDOK);
        page_->OnClickSendGVTSFiles();
        ExpectStandardBox(c.box);
        page_->GVTSTimer.Fire();
        EXPECT_EQ(page_->GVTSState(), TDataTransfer::GVTSIdle) << c.what;
        EXPECT_FALSE(page_->GVTSTimer.Enabled()) << c.what;
        EXPECT_FALSE(page_->GVTSLabelPrinter()) << c.what;
        EXPECT_FALSE(page_->GVTSMessage.Visible()) << c.what;
        EXPECT_EQ(modal_->Asked().back().caption, u"GVTS") << c.what;
        // A slash anywhere in the text would mean that a path was shown in the file system's form.
        EXPECT_EQ(modal_->Asked().back().text.find(u'/'), std::u16string::npos) << c.what;
        EXPECT_EQ(transfers_, 0) << c.what;
    }
}

// A box shown from a tick runs its own event loop, in which the page's timer
// goes on ticking: the failed start's box must not meet further ticks (each
// would try the start again and open one more box over it).
TEST_F(WorkbookRunTest, AFailedStartShowsOneBoxWhileTheWindowWaitsOnIt)
{
    // Fires the page's timer from inside the box, as a real event loop would. Only the first
    // matching box does so, which keeps a failure from nesting without end; ticksDuringBox counts
    // the ticks that got through.
    struct TickingModal : ScriptedModal {
        TDataTransfer* page = nullptr;
        int boxes = 0;
        int ticksDuringBox = 0;
        ModalAnswer Ask(const ModalRequest& request) override
        {
            if (request.text.find(u"Unable to start GVTS") != std::u16string::npos && ++boxes == 1) {
                // An interval passes while the manager reads the box.
                if (page->GVTSTimer.Fire())
                    ++ticksDuringBox;
            }
            return ScriptedModal::Ask(request);
        }
    } modal;
    modal.page = page_.get();
    modal.onUnexpected = modal_->onUnexpected;
    setenv("PALLIX_SCRIPT_HOST", (dir_ / "no-such-host").c_str(), 1);
    modal.Expect(ModalKind::MessageBox, u"The script host could not be started", IDOK);
    page_->PrintOnlyClick();
    page_->GVTSTimer.Fire();
    EXPECT_EQ(modal.boxes, 1);
    // Zero requires the timer to be stopped before the box opens, not after it is answered.
    EXPECT_EQ(modal.ticksDuringBox, 0);
    EXPECT_EQ(page_->GVTSState(), TDataTransfer::GVTSIdle);
    EXPECT_FALSE(page_->GVTSTimer.Enabled());
}

TEST_F(WorkbookRunTest, CombinedButtonsUseControllerAWithFewerThanThreeControllers)
{
    // With one or two controllers the combined buttons send on port A, here 3, and with three on
    // port C, here 7.
    MainWindowSettings().SetPallixModeFlag(true);  // the send writes controller files
    MainWindowSettings().SetComPortA(3);
    MainWindowSettings().SetComPortC(7);
    // Replaces the real transfer with a count, as no server runs in this test.
    page_->ftpRenameFiles = [this] { ++transfers_; };
    const struct {
        int controllers;
        uint16_t port;
    } cases[] = {{1, 3}, {2, 3}, {3, 7}};
    for (const auto& c : cases) {
        IniFile(SettingsFilePath()).WriteInt("Multi Serial Ports", "Setting", c.controllers);
        for (int button = 0; button < 2; ++button) {
            modal_->Expect(ModalKind::MessageBox, u"", IDOK);  // the send's outcome
            // Button 0 sends to the label printer and so also runs the quiet test, which brings
            // its own box. Button 1 only prints.
            if (button == 0) {
                modal_->Expect(ModalKind::MessageBox, kTestNotFound, IDOK);
                page_->OnClickSendKPandGVTS();
            } else {
                page_->OnClickSendKPandPrintGVTS();
            }
            EXPECT_EQ(page_->Send().SelectedPort(), c.port) << c.controllers;
            // The run is armed whatever the send's outcome.
            EXPECT_EQ(page_->GVTSState(), TDataTransfer::GVTSStartPending);
            EXPECT_EQ(page_->GVTSLabelPrinter(), button == 0);
            RunToIdle();
        }
    }
    // One transfer for each of the three settings, all from button 0.
    EXPECT_EQ(transfers_, 3);
}

TEST_F(WorkbookRunTest, ATransferThatFailsWithAnErrorStillEndsTheRun)
{
    // An empty test callback leaves the error from the transfer as the only box of this run.
    page_->testFTP = [] {};
    page_->ftpRenameFiles = [] { throw SettingsWriteError("The settings file cannot be written."); };
    page_->OnClickSendGVTSFiles();
    modal_->Expect(ModalKind::ErrorBox, u"cannot be written", IDOK);
    // The exception must be shown and not escape from the tick. RunToIdle then checks that the
    // timer, flag and message were still cleared, and the bar is back at 0.
    RunToIdle();
    EXPECT_EQ(page_->ProgressBar1.Position(), 0);
}

// Clicks the controls instead of calling the handlers, so the wiring between them is checked as
// well.
TEST_F(WorkbookRunTest, TheButtonsAndTheHelpButtonAreLive)
{
    int helped = 0;
    page_->showHelp = [&helped] { ++helped; };
    page_->Show();
    page_->FormPaint();
    page_->HelpNow.Click();
    EXPECT_EQ(helped, 1);
    page_->KPPrintOnly.Click();
    EXPECT_EQ(page_->GVTSState(), TDataTransfer::GVTSStartPending);
    RunToIdle();
    page_->KP_GVTS.Click();
    EXPECT_EQ(page_->GVTSState(), TDataTransfer::GVTSStartPending);
    RunToIdle();
    // Five lines stand for one print run and three for one start of the spreadsheet, so neither
    // button set off the other's program or ran twice.
    EXPECT_EQ(Lines(dir_ / "print.log").size(), 5u);
    EXPECT_EQ(Lines(dir_ / "sheet.log").size(), 3u);
    modal_->Expect(ModalKind::MessageBox, kTestNotFound, IDOK);
    page_->SendGVTSFiles.Click();
    EXPECT_TRUE(page_->GVTSLabelPrinter());
}

}  // namespace
}  // namespace pallix::plantest
