// The Data Transfer page's planning workbook runs: the preparing script with
// the label-printer transfer after it, the print script and the spreadsheet
// program, each watched from GVTSTimer without blocking the window.

#include "controller/forms/TDataTransfer.h"

#include "core/MainSettings.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Modal.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace {

constexpr std::chrono::milliseconds kTickWait{100};
constexpr const char* kPrepareScript = "pcp2gvtsPREP.vbs";
constexpr const char* kPrintScript = "pcp2gvts.vbs";
constexpr const char* kLabelFiles[] = {"PRODUCT.PCP", "PREPLIST.PCP"};

// Two decimal digits of `name` from `at`, or -1.
int TwoDigits(const std::string& name, std::size_t at)
{
    const char a = name[at];
    const char b = name[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

void StartFailure(const std::u16string& why, const std::filesystem::path& what)
{
    pallix::ShowMessageBox(u"Unable to start GVTS\n" + why + u"\n" + pallix::WindowsPathText(what), u"GVTS",
                           pallix::MB_OK);
}

// The workbook's folder and name as the file system knows them (the
// settings hold them in the ANSI code page).
std::filesystem::path WorkbookFolder()
{
    return pallix::FromAnsiWindowsPath(pallix::MainWindowSettings().GetGVTSDirectory());
}

std::string WorkbookFileName()
{
    return pallix::AnsiToUtf8(pallix::MainWindowSettings().GetGVTSFileName());
}

// A label file in the POS file folder, as the settings name it (8-bit).
std::string LabelFileText(const char* name)
{
    std::string pos = pallix::ReadPosFileDirectory(pallix::IniFile(pallix::SettingsFilePath()));
    if (pos.empty() || (pos.back() != '\\' && pos.back() != '/'))
        pos += '\\';
    return pos + name;
}

}  // namespace

// The page's progress bar and GVTSMessage as the transfer's view.
class TDataTransfer::GVTSView : public pallix::LabelPrinterView {
public:
    explicit GVTSView(TDataTransfer& page) : p_(page) {}
    void AdvanceProgress(int by) override { p_.ProgressBar1.StepBy(by); }
    void SetMessage(const std::u16string& caption) override
    {
        p_.GVTSMessage.SetCaption(caption);
        p_.GVTSMessage.Repaint();
    }

private:
    TDataTransfer& p_;
};

pallix::LabelPrinterView& TDataTransfer::LabelPrinterProgress()
{
    if (!gvtsView_)
        gvtsView_ = std::make_shared<GVTSView>(*this);
    return *gvtsView_;
}

std::string TDataTransfer::GetGVTSDate()
{
    const std::string path =
        pallix::ReadLastFileLoaded(pallix::IniFile(pallix::SettingsFilePath()));
    const std::size_t slash = path.rfind('\\');
    const std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    if (name.size() >= 13) {
        const int yy = TwoDigits(name, name.size() - 13);
        const int mm = TwoDigits(name, name.size() - 11);
        const int dd = TwoDigits(name, name.size() - 9);
        using namespace std::chrono;
        const year_month_day day{year{2000 + yy}, month{static_cast<unsigned>(mm)}, std::chrono::day{static_cast<unsigned>(dd)}};
        if (yy >= 0 && mm >= 0 && dd >= 0 && day.ok()) {
            const year_month_day week{sys_days{day} + days{7}};
            char text[16];
            std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(week.month()),
                          static_cast<unsigned>(week.day()), static_cast<int>(week.year()));
            return text;
        }
    }
    pallix::ShowMessageBox(u"Unable to create\nGVTS Date", u"GVTS DATE", pallix::MB_OK);
    return {};
}

// A workbook run is watched to its end; a second one is refused meanwhile
// (it would leave the first program unwatched). The page says so where it
// shows the run: a box would outlive the run behind it, and the run's own
// boxes would open on top of it.
bool TDataTransfer::GVTSRunRefused()
{
    if (gvtsState_ == GVTSIdle)
        return false;
    GVTSMessage.SetCaption(u"GVTS is still running - please wait until it has finished");
    GVTSMessage.Show();
    GVTSMessage.Repaint();
    return true;
}

void TDataTransfer::ArmScriptRun(const char* script)
{
    const std::string date = GetGVTSDate();
    std::string folder = WorkbookFolder().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    gvtsSpreadsheet_ = false;
    gvtsArgs_ = {pallix::JoinWindows(pallix::ProgramFolder(), script).string(), folder, WorkbookFileName(), date};
    gvtsFolder_ = WorkbookFolder();
}

void TDataTransfer::ArmGVTSRun()
{
    GVTSTimer.SetEnabled(true);
    gvtsState_ = GVTSStartPending;
}

void TDataTransfer::OnClickSendGVTSFiles()
{
    if (GVTSRunRefused())
        return;
    ArmScriptRun(kPrepareScript);
    if (setFtpTestInteractive)
        setFtpTestInteractive(false);
    if (testFTP)
        testFTP();
    gvtsLabelPrinter_ = true;
    ArmGVTSRun();
}

void TDataTransfer::StartGVTSPrint()
{
    if (GVTSRunRefused())
        return;
    ArmScriptRun(kPrintScript);
    ArmGVTSRun();
}

void TDataTransfer::PrintOnlyClick() { StartGVTSPrint(); }

void TDataTransfer::GVTS_Click()
{
    if (GVTSRunRefused())
        return;
    gvtsFolder_ = WorkbookFolder();
    gvtsSpreadsheet_ = true;
    gvtsArgs_ = {(gvtsFolder_ / WorkbookFileName()).string()};
    gvtsLabelPrinter_ = false;
    ArmGVTSRun();
}

// Controller C's port is a setting the manager sees only with three
// controllers; with fewer the combined buttons address controller A.
std::string TDataTransfer::CombinedSenderName(const char* button) const
{
    const int controllers = pallix::ReadMultiSerialPorts(pallix::IniFile(pallix::SettingsFilePath()), 0);
    return controllers == 1 || controllers == 2 ? "SendKPData1" : button;
}

void TDataTransfer::OnClickSendKPandGVTS()
{
    SendKPData1Click(CombinedSenderName("SendForecastAndGVTS"));
    OnClickSendGVTSFiles();
}

void TDataTransfer::OnClickSendKPandPrintGVTS()
{
    SendKPData1Click(CombinedSenderName("KPPrintAndSend"));
    StartGVTSPrint();
}

bool TDataTransfer::StartGVTSProgram()
{
    std::error_code ec;
    if (!std::filesystem::is_directory(gvtsFolder_, ec)) {
        StartFailure(u"The workbook folder was not found:", gvtsFolder_);
        return false;
    }
    if (!gvtsSpreadsheet_ && !std::filesystem::is_regular_file(gvtsArgs_.front(), ec)) {
        StartFailure(u"The script was not found:", gvtsArgs_.front());
        return false;
    }
    if (gvtsLabelPrinter_) {
        // The printer must never get an earlier day's lists: the script
        // writes them afresh.
        for (const char* name : kLabelFiles) {
            const std::filesystem::path old = pallix::FromAnsiWindowsPath(LabelFileText(name));
            std::filesystem::remove(old, ec);
            if (ec) {
                StartFailure(u"The earlier label files could not be removed:", old);
                return false;
            }
        }
    }
    const auto which = gvtsSpreadsheet_ ? pallix::OutsideProgram::Spreadsheet : pallix::OutsideProgram::ScriptHost;
    if (!pallix::LaunchOutsideProgram(which, gvtsArgs_, gvtsFolder_, false, gvtsProcess_)) {
        const auto program = pallix::OutsideProgramPath(which);
        StartFailure(gvtsSpreadsheet_ ? u"The spreadsheet program could not be started:"
                                      : u"The script host could not be started:",
                     program ? *program
                             : std::filesystem::path(gvtsSpreadsheet_ ? "PALLIX_SPREADSHEET" : "PALLIX_SCRIPT_HOST"));
        return false;
    }
    return true;
}

// The script's own verdict on the program that has just ended: an exit
// code other than 0, or (before the label printer) an empty product list,
// is a failed run, and the text says why; empty when the run went well.
// Nothing then goes to the printer: its lists of the day before stay good.
std::u16string TDataTransfer::GVTSScriptFailure()
{
    if (gvtsSpreadsheet_)
        return {};
    const std::u16string script = pallix::Utf8ToWide(std::filesystem::path(gvtsArgs_.front()).filename().string());
    const std::u16string nothingSent = gvtsLabelPrinter_ ? u"\nNothing was sent to Label Pallix." : u"";
    if (const int code = gvtsProcess_.ExitCode().value_or(0); code != 0)
        return u"GVTS did not finish\nThe script " + script + u" ended with code " +
               pallix::Utf8ToWide(std::to_string(code)) + u"." + nothingSent;
    if (!gvtsLabelPrinter_)
        return {};
    const std::filesystem::path products = pallix::FromAnsiWindowsPath(LabelFileText(kLabelFiles[0]));
    std::error_code ec;
    if (std::filesystem::is_regular_file(products, ec) && std::filesystem::file_size(products, ec) == 0 && !ec)
        return u"GVTS did not finish\nThe script " + script + u" left an empty " +
               pallix::WindowsPathText(products) + u"." + nothingSent;
    return {};
}

void TDataTransfer::EndGVTSRun()
{
    gvtsState_ = GVTSIdle;
    GVTSTimer.SetEnabled(false);
    gvtsLabelPrinter_ = false;
    ProgressBar1.Hide();
    ProgressBar1.SetPosition(0);
    GVTSMessage.Hide();
}

void TDataTransfer::GVTSOnTimer()
{
    switch (gvtsState_) {
    case GVTSStartPending:
        GVTSMessage.SetCaption(u"Running GVTS");
        GVTSMessage.Show();
        ProgressBar1.Show();
        // A failed start shows a box, whose event loop would go on ticking:
        // the timer rests until the start is decided.
        GVTSTimer.SetEnabled(false);
        if (!StartGVTSProgram()) {
            EndGVTSRun();
            return;
        }
        GVTSTimer.SetEnabled(true);
        gvtsState_ = GVTSRunning;
        return;
    case GVTSRunning:
        ProgressBar1.StepBy(3);
        if (gvtsProcess_.Wait(kTickWait))
            gvtsState_ = GVTSEnded;
        return;
    case GVTSEnded:
        ProgressBar1.StepBy(5);
        gvtsFailure_ = GVTSScriptFailure();
        gvtsProcess_ = pallix::Process();
        if (gvtsLabelPrinter_ && gvtsFailure_.empty())
            GVTSMessage.SetCaption(u"Connecting To Label Pallix");
        gvtsState_ = GVTSClosing;
        return;
    case GVTSClosing: {
        gvtsState_ = GVTSIdle;
        GVTSTimer.SetEnabled(false);
        // The page returns to rest even when the transfer ends in an error.
        struct Rest {
            TDataTransfer& page;
            ~Rest() { page.EndGVTSRun(); }
        } rest{*this};
        if (!gvtsFailure_.empty()) {
            pallix::ShowMessageBox(gvtsFailure_, u"GVTS", pallix::MB_OK | pallix::MB_ICONERROR);
            return;
        }
        if (gvtsLabelPrinter_ && ftpRenameFiles)
            ftpRenameFiles();
        return;
    }
    default:
        return;
    }
}
