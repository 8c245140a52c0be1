#include "endofday/CYRQeodView.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "wire/ControllerFrame.h"
#include "wire/ControllerTiming.h"
#include "endofday/CYRQeodApp.h"
#include "endofday/EodDecision.h"
#include "endofday/Uploader.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

namespace pallix::eod {

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// A port number from PCPallix.ini: text, default "4"; an empty value
// leaves no port (0, which never opens).
int ReadPort(const IniFile& pcp, std::string_view section)
{
    return ReadComPortText(pcp, section).value_or(0);
}

// The step of the exchange a state waits on, as the log names it.
const char* StepText(char state)
{
    switch (state) {
    case 'v': return "waiting for version number";
    case 'b': return "setting XW Number";
    case 'p':
    case 'q': return "waiting for Product Mix";
    case 't': return "setting time";
    case 'c': return "clearing Error Buffer";
    default: return "waiting for Error Data";
    }
}

std::string TimeoutText(char state)
{
    return std::string("Connection timed out ") + StepText(state) + ".\n";
}

ControllerTiming Timing() { return CurrentControllerTiming(); }

}  // namespace

CYRQeodView::CYRQeodView(CYRQeodApp& app) : app_(app), paths_(app.Paths()) {}

void CYRQeodView::Run()
{
    Create();
    Start();
    while (!quit_) {
        Deadline next = replyTimer_;
        if (watchdog_ && (!next || *watchdog_ < *next))
            next = watchdog_;
        const EodPort::Event event = port_.Wait(next);
        if (event == EodPort::Event::Bytes) {
            OnReceived(port_.TakeReceived());
        } else if (event == EodPort::Event::CloseRequest) {
            // Asked to close, as the monitor's end-of-day entry does when
            // the collector overruns: the run ends with what it has.
            quit_ = true;
        } else {
            const auto now = std::chrono::steady_clock::now();
            if (watchdog_ && *watchdog_ <= now)
                OnWatchdog();
            else if (replyTimer_ && *replyTimer_ <= now)
                OnReplyTimer();
        }
    }
    Destroy();
}

void CYRQeodView::Create()
{
    const IniFile yrq(paths_.yrqIni);
    const IniFile pcp(paths_.pcpIni);
    m_nPortA = ReadPort(pcp, pcpallix_ini::kComPortA);
    m_nPortB = ReadPort(pcp, pcpallix_ini::kComPortB);
    m_nPortC = ReadPort(pcp, pcpallix_ini::kComPortC);
    m_nControllers = ReadMultiSerialPorts(pcp, 1);
    if (m_nControllers <= 1)
        m_nPortB = m_nPortC = m_nPortA;
    else if (m_nControllers == 2)
        m_nPortC = m_nPortB;
    corpInst_ = yrq_ini::ReadCorpInst(yrq);
    xwNum_ = yrq_ini::ReadStoreNumber(yrq);
    store_ = StoreForFileNames(xwNum_);
    language_ = yrq_ini::ReadLanguage(yrq);

    const std::string& cmd = app_.CommandLine();
    m_bClearOnly = cmd.find("/cKP") != std::string::npos;
    const std::string lower = AsciiLower(cmd);
    int level = 3;
    if (const auto at = lower.find("/d"); at != std::string::npos)
        std::sscanf(lower.c_str() + at, "/d%d", &level);

    CreateFolder(paths_.charts());
    CreateFolder(paths_.dataFolder());
    CreateFolder(paths_.inbox());
    for (const fs::path& folder : {paths_.folder, paths_.dataFolder(), paths_.inbox()})
        RemoveStaleTemporaryFiles(folder);
    const TimePoint t0 = Now();
    files_ = MakeRunFiles(paths_, store_, t0);
    // A run cut short (a power cut, a kill) left its note: its dump lines go
    // to its dump file, and this run's log says it did not end.
    std::string cutRuns;
    for (const CutRun& cut : TakeCutRuns(paths_.dataFolder(), paths_.inbox())) {
        cutRuns += FormatLocal(Now(), "%H:%M:%S - ") + "Previous " + cut.kind + " started " + cut.started +
                   " did not end.\n";
        // Its note stays for the next run to try again.
        if (!cut.dumpPlaced)
            cutRuns += FormatLocal(Now(), "%H:%M:%S - ") + "Could not write " + cut.dump.string() + ".\n";
    }
    note_ = RunNote(paths_.dataFolder());
    note_.Begin(m_bClearOnly ? "Clear Only" : "End-of-Day", FormatLocal(t0, "%m.%d.%Y, %H:%M:%S"),
                files_.dump.filename().string());
    log_ = EodLog(files_.log, files_.dump, level, &note_);
    log_.AfterFirstLine(cutRuns);
    PurgeOldFiles(paths_, store_, yrq_ini::ReadPurgeDays(yrq, 45), t0);

    // The frame records this instance, so a second start is refused.
    IniFile(paths_.yrqIni).WriteString("Instance", "eodHandle", InstanceToken::Self().ToString());
}

void CYRQeodView::Start()
{
    const std::string head = "******************** " + FormatLocal(Now(), "%m.%d.%Y, %H:%M:%S - ") +
                             (corpInst_ ? "Corporate - " : "Franchise - ");
    if (m_bClearOnly) {
        for (int ch : {1, 2})
            log_.Write(head + "Clear Only ********************\n", ch);
    } else {
        log_.Write(head + "End-of-Day - ", 1);
        log_.Write(head + "End-of-Day ********************\n", 2);
    }
    if (!app_.SettingsWritable())
        log_.Stamped("Could not write " + paths_.yrqIni.string() + ".\n", 1);
    app_.TellLocksTo(&log_);
    if (!IsValidStore(xwNum_))
        log_.Stamped("Store number is not \"R\" and seven digits; files are named " + store_ + ".\n", 1);
    watchdog_ = std::chrono::steady_clock::now() + Timing().eodWatchdog;
    if (OpenPort()) {
        if (m_bClearOnly)
            SendOpcode('c');
        else
            SendGetVersion();
    }
}

// ------------------------------------------------------------- requests

void CYRQeodView::SetReplyTimer(std::chrono::milliseconds ms)
{
    replyTimer_ = std::chrono::steady_clock::now() + ms;
}

std::string CYRQeodView::Frame(const std::string& text) const
{
    return m_cOpen + text + Printf("%03d", TextChecksum(text)) + m_cClose;
}

bool CYRQeodView::OpenPort()
{
    if (m_bPortOpen)
        return true;
    if (port_.Open(m_nPortA)) {
        m_bPortOpen = true;
        SetReplyTimer(Timing().eodReplyTimeout);
        return true;
    }
    if (m_cState == 0) {
        log_.Write("KP v0.00 ********************\n", 1);
        const std::string text =
            Printf("Could not connect to Kitchen Pallix. COM Port %d in use or does not exist.\n", m_nPortA);
        log_.Stamped(text, 1);
        log_.Stamped(text, 2);
    }
    // "YRQ Closed." is the run's last line, written once when it ends, not
    // at each port that fails to open again while it goes on.
    SetReplyTimer(Timing().eodOpenFailWait);
    return false;
}

void CYRQeodView::ClosePort()
{
    port_.Close();
    m_bPortOpen = false;
}

void CYRQeodView::Send(char state, const std::string& frame, const std::string& logText)
{
    m_cState = state;
    log_.Stamped(logText, 3);
    // Each request starts from an empty reply: nothing left of an earlier
    // answer can run into this one.
    m_strReply.clear();
    port_.TakeReceived();
    SetReplyTimer(Timing().eodReplyTimeout);
    port_.Write(frame);
}

void CYRQeodView::SendGetVersion()
{
    // Odd tries frame in braces, even ones in STX/ETX.
    const Framing framing = (m_nTries % 2) ? Framing::Braces : Framing::StxEtx;
    m_cOpen = PairOf(framing).open;
    m_cClose = PairOf(framing).close;
    Send('v', m_cOpen + std::string("25,147") + m_cClose, "{25,147} = GetVersion()\n");
}

void CYRQeodView::SendSetRestaurant()
{
    const std::string digits = xwNum_.size() > 7 ? xwNum_.substr(xwNum_.size() - 7) : xwNum_;
    const unsigned long number = std::strtoul(digits.c_str(), nullptr, 10);
    const std::string frame = Frame(Printf("40,%05hu,%05hu,", static_cast<unsigned short>(number >> 16),
                                           static_cast<unsigned short>(number & 0xFFFF)));
    Send('b', frame, frame + " = SetRestaurant()\n");
}

void CYRQeodView::SendTime()
{
    const LocalTime t = LocalNow();
    const std::string frame =
        m_bNewFirmware ? Frame(Printf("31,%03d,%03d,%03d,%03d,%03d,%03d,", t.minute, t.hour, t.day, t.month,
                                      t.year % 100, t.dayOfWeek))
                       : Frame(Printf("39,%03d,%03d,", t.hour, t.minute));
    Send('t', frame, frame + " = SendTime()\n");
}

void CYRQeodView::SendProduct()
{
    const int opcode = m_cProductForm == 'q' ? 27 : 20;
    const std::string frame = Frame(Printf("%d,%d,%02d,", opcode, m_nDayPart, m_nProduct));
    Send(m_cProductForm, frame,
         Printf("%s = Get Product Mix; DayPart %d, Product %d\n", frame.c_str(), m_nDayPart, m_nProduct));
}

void CYRQeodView::SendOpcode(char state)
{
    struct Entry {
        char state;
        const char* text;
        const char* log;
    };
    static const Entry entries[] = {
        {'a', "34,147", "{34,147} = GetAll()\n"},
        {'n', "35,148", "{35,148} = GetNext()\n"},
        {'l', "36,149", "{36,149} = GetLast()\n"},
        {'c', "37,150", "{37,150} = ClearBuf()\n"},
    };
    for (const Entry& e : entries)
        if (e.state == state)
            Send(state, m_cOpen + std::string(e.text) + m_cClose, e.log);
}

void CYRQeodView::Resend()
{
    switch (m_cState) {
    case 'v': SendGetVersion(); break;
    case 'b': SendSetRestaurant(); break;
    case 't': SendTime(); break;
    case 'p':
    case 'q': SendProduct(); break;
    default: SendOpcode(m_cState); break;
    }
}

void CYRQeodView::GiveUp(GiveUpReason why)
{
    if (why != GiveUpReason::FilesNotWritten) {
        // The log says why the night ends, not only the dump.
        if (m_cState == 'v')
            log_.Write("KP v0.00 ********************\n", 1);
        LogRefusedOrBad(why);
    }
    m_cState = 'x';
    SetReplyTimer(Timing().eodFinishWait);
}

// -------------------------------------------------------------- replies

void CYRQeodView::OnReceived(const std::string& chunk)
{
    if (chunk.empty())
        return;
    const char c = chunk.front();
    if (m_cState == 'b' && (c == 'g' || c == 'b')) {
        KillReplyTimer();
        m_bNewFirmware = c == 'g';
        SendTime();
        return;
    }
    if (m_cState == 't') {
        KillReplyTimer();
        const bool refused = c == 'b';
        if (refused && --m_nBadReplyBudget > 0) {
            SendTime();
            return;
        }
        if (!m_bProductPhase) {
            if (!m_bNewFirmware)
                m_cProductForm = 'p';
            m_strReply.clear();
            m_nDayPart = m_nProduct = 0;
            SendProduct();
        } else {
            NextControllerOrEnd(refused);
        }
        return;
    }
    // All bytes of one reply are gathered, however the line splits them.
    m_strReply += chunk;
    const char last = m_strReply.back();
    if (last != '}' && last != kEtx && chunk != "b")
        return;
    KillReplyTimer();
    m_nTries = 5;
    switch (m_cState) {
    case 'v': OnVersionReply(); break;
    case 'p':
    case 'q': OnProductReply(); break;
    case 'a':
    case 'n':
    case 'l': OnRecordReply(); break;
    case 'c':
        if (m_bClearOnly) {
            m_cState = 'x';
            log_.Stamped("Kitchen Pallix Error Buffer Cleared.\n", 1);
            SetReplyTimer(Timing().eodClearOnlyFinishWait);
        } else {
            OnRecordReply();
        }
        break;
    default: m_strReply.clear(); break;
    }
}

void CYRQeodView::OnVersionReply()
{
    if (m_strReply.front() == 'b') {
        m_strReply.clear();
        if (--m_nBadReplyBudget <= 0)
            GiveUp(GiveUpReason::Refusals);
        else
            SendGetVersion();
        return;
    }
    std::string r = m_strReply;
    if (r.front() == 'g')
        r.erase(0, 1);
    log_.Stamped(r, 2);
    m_strReply.clear();
    if (!r.empty() && ReplyChecksumOk(r)) {
        log_.Write("\n", 2);
        int version = 0;
        if (std::sscanf(r.c_str() + 1, "%*d,%d,", &version) == 1)
            m_nVersion = version;
        m_nBufferSize = m_nVersion > 426 ? 1600 : 400;
        log_.Write(Printf("KP v%.02f ********************\n", m_nVersion / 100.0), 1);
        SendSetRestaurant();
        return;
    }
    log_.Write(" - BAD CHECKSUM\n", 2);
    if (--m_nChecksumBudget <= 0)
        GiveUp(GiveUpReason::BadReplies);
    else
        SendGetVersion();
}

void CYRQeodView::OnProductReply()
{
    m_bProductPhase = true;
    if (m_strReply.front() == 'b') {
        // Refused: this controller reads names with command 20, and so do
        // the ones after it.
        m_cProductForm = 'p';
        m_cState = 'p';
        m_strReply.clear();
        if (--m_nBadReplyBudget <= 0)
            GiveUp(GiveUpReason::Refusals);
        else
            SendProduct();
        return;
    }
    std::string r = m_strReply;
    if (r.front() == 'g')
        r.erase(0, 1);
    const bool longForm = m_cState == 'p';
    std::string& name = m_strProductNames[static_cast<std::size_t>(m_nDayPart * 24 + m_nProduct)];
    if (!MatchesLayout(r, longForm ? ProductReplyLayout() : ProductNameReplyLayout())) {
        name = Printf("PR%02d", m_nProduct + 1);
        log_.Write("\n" + r + " - " + name + "\n", 2);
        m_strReply.clear();
        AdvanceProduct();
        return;
    }
    log_.Stamped(r, 2);
    m_strReply.clear();
    if (!ReplyChecksumOk(r)) {
        log_.Write(" - BAD CHECKSUM\n", 2);
        if (--m_nChecksumBudget <= 0)
            GiveUp(GiveUpReason::BadReplies);
        else
            SendProduct();
        return;
    }
    log_.Write("\n", 2);
    name = NameFromController(r.substr(longForm ? 9 : 7, 6), language_);
    AdvanceProduct();
}

void CYRQeodView::AdvanceProduct()
{
    if (++m_nProduct == 24) {
        m_nProduct = 0;
        ++m_nDayPart;
    }
    if (m_nDayPart < 2) {
        SendProduct();
        return;
    }
    log_.Stamped("Product Mix OK.\n", 1);
    m_bProductMixRead = true;
    SendOpcode('a');
}

void CYRQeodView::OnRecordReply()
{
    std::string r = m_strReply;
    if (r.size() == static_cast<std::size_t>(kErrorRecordLength) + 1 && r.front() == 'g')
        r.erase(0, 1);
    log_.Stamped(r, 2);
    m_strReply.clear();
    const bool clearing = m_cState == 'c';
    const bool laidOut = MatchesLayout(r, ErrorRecordLayout());
    if (!clearing && (!laidOut || !ReplyChecksumOk(r))) {
        // A garbled record, whatever its length or layout, is asked for
        // once more like one with a bad checksum: skipping it would clear
        // it from the controller without it reaching the files.
        log_.Write(" - BAD CHECKSUM", 2);
        if (--m_nChecksumBudget <= 0) {
            GiveUp(GiveUpReason::BadReplies);
        } else if (OpenPort()) {
            SendOpcode('l');  // the same record once more
        }
        return;
    }
    if (clearing) {
        // The buffer is only known to be empty after a sound answer; a
        // garbled one asks again, so the records just read are never
        // read and written twice.
        if (!laidOut || !ReplyChecksumOk(r)) {
            log_.Write(" - BAD CHECKSUM", 2);
            if (--m_nChecksumBudget <= 0)
                GiveUp(GiveUpReason::BadReplies);
            else if (OpenPort())
                SendOpcode('c');
            return;
        }
        log_.Write("\n", 2);
        // The records read go to the outbox now that the controller has
        // let them go; should they not, the next run puts them there.
        if (PlaceUnclearedData(heldNote_))
            heldNote_.clear();
        else
            NotWritten(files_.rawData);
        log_.Stamped("Kitchen Pallix Error Buffer Cleared.\n", 1);
        if (OpenPort())
            SendTime();
        return;
    }
    log_.Write("\n", 2);
    const auto record = ParseErrorRecord(r);
    const ErrorRecord fields = record.value_or(ErrorRecord{});
    ++m_nReceived;
    if (fields.event != 0)
        m_strRecords.push_back(r);
    else if (m_strRecords.empty())
        ++m_nNulls;
    if (m_nReceived >= m_nBufferSize || fields.IsEnd()) {
        m_cState = 'z';
        KillReplyTimer();
        const bool written = WriteData();
        // The log line is on the disk before the clear goes out: a night cut
        // after the clear still tells what it read.
        log_.Stamped(Printf("Retrieved %d BODs, %d NULLs, and %d Errors from Error Buffer.\n", m_nDateRecords,
                            m_nNulls, static_cast<int>(m_strRecords.size())),
                     1);
        if (written && OpenPort())
            SendOpcode('c');
    } else {
        SendOpcode('n');
    }
}

bool CYRQeodView::WriteData()
{
    const IniFile yrq(paths_.yrqIni);
    const IniFile pcp(paths_.pcpIni);
    const int mark = m_bNewFirmware ? 669 : 664;
    DataBlockFiles files;
    files.collected = files_.collectedData;
    files.raw = files_.rawData;
    files.rawHeader = Printf("%s, %s, KP v%.02f, %d, YRQ v%s, YRQeod v%s, PCPallix v%s\n", xwNum_.c_str(),
                             FormatLocal(Now(), "%m/%d/%Y %H:%M:%S").c_str(), m_nVersion / 100.0, mark,
                             yrq.ReadString("Settings", "YRQVersion", "5.04.03").c_str(),
                             yrq.ReadString("Settings", "YRQeodVersion", "5.04.04").c_str(),
                             pcp.ReadString("Version", "Number", "6.0").c_str());
    files.uncleared = UnclearedNote(files_.collectedData, m_nPortA);
    files.lastController = !(m_nControllers > 1 && m_nPortB != m_nPortA);
    bool rawExisted = false;
    DataBlockReport report;
    const bool written = WriteDataBlock(files, m_strRecords, m_cOpen, Now(), m_nDateRecords, rawExisted, &report);
    // Records held back by an earlier run: the log that goes with this
    // night's upload says where they went.
    for (const HeldBlock& placed : report.placed)
        log_.Stamped(Printf("%d records read on COM Port %d by an earlier run and held back until Kitchen Pallix "
                            "confirmed clearing them were not read again: they go to the server now, in %s.\n",
                            placed.records, placed.port, placed.raw.filename().c_str()),
                     1);
    if (report.readAgain)
        log_.Stamped(Printf("%d records read on COM Port %d by an earlier run and held back until Kitchen Pallix "
                            "confirmed clearing them were read again: they go to the server once, with this "
                            "run's.\n",
                            report.readAgain->records, report.readAgain->port),
                     1);
    if (!written) {
        // Clearing now would lose the records that did not reach the
        // files: the controller keeps them for the next run.
        log_.Stamped("Could not write " + files_.collectedData.string() + " and " + files_.rawData.string() +
                         ".\n",
                     1);
        log_.Stamped("Kitchen Pallix Error Buffer not cleared.\n", 1);
        m_bFilesNotWritten = true;
        app_.RecordResult(kFilesNotWritten);
        GiveUp(GiveUpReason::FilesNotWritten);
        return false;
    }
    if (rawExisted)
        m_bDataFileExisted = true;
    heldNote_ = files.uncleared;
    return true;
}

void CYRQeodView::TellHeldRecords()
{
    if (heldNote_.empty())
        return;
    if (const auto held = HeldBlockOf(heldNote_))
        log_.Stamped(Printf("Kitchen Pallix did not confirm clearing its Error Buffer: the %d records read on COM "
                            "Port %d are held back in %s and go to the server with a later run, once.\n",
                            held->records, held->port, paths_.dataFolder().c_str()),
                     1);
}

// The closing lines, and the run's dump lines into the outbox whole or not
// at all (a dump that could not take them is named in the log before its
// last line); the log's last lines, and any an earlier try could not place.
void CYRQeodView::CloseLogFiles()
{
    log_.Write("\n\n\n", 2);
    if (!log_.PlaceDump())
        NotWritten(files_.dump);
    log_.Stamped("YRQ Closed.\n\n\n\n", 1);
    if (!log_.PlaceLog())
        m_bFilesNotWritten = true;
}

void CYRQeodView::NotWritten(const fs::path& file)
{
    log_.Stamped("Could not write " + file.string() + ".\n", 1);
    m_bFilesNotWritten = true;
}

void CYRQeodView::LogRefusedOrBad(GiveUpReason why)
{
    const std::string text = std::string(why == GiveUpReason::Refusals ? "Too many refusals" : "Too many bad replies") +
                             " from Kitchen Pallix " + StepText(m_cState) + ".\n";
    for (int ch : {1, 2})
        log_.Stamped(text, ch);
}

void CYRQeodView::NextControllerOrEnd(bool refused)
{
    if (refused)
        LogRefusedOrBad(GiveUpReason::Refusals);
    if (m_nControllers > 1 && m_nPortB != m_nPortA) {
        m_nPortA = m_nPortB;
        m_nPortB = m_nPortC;
        --m_nControllers;
        m_bProductPhase = false;
        m_nProduct = m_nDayPart = 0;
        m_strRecords.clear();
        m_nReceived = m_nNulls = m_nDateRecords = 0;
        ClosePort();
        m_cState = 'v';  // a port that does not open is retried as GetVersion
        if (OpenPort())
            SendGetVersion();
        return;
    }
    if (!refused)
        m_bDone = true;
    m_cState = 'x';
    SetReplyTimer(Timing().eodFinishWait);
}

// --------------------------------------------------------------- timers

void CYRQeodView::OnReplyTimer()
{
    log_.Stamped("OnTimer Event\n", 3);
    KillReplyTimer();
    if (m_cState == 'x' || m_cState == 'z') {
        // The finishing wait, not a reply that failed to come.
        ClosePort();
        quit_ = true;
        return;
    }
    --m_nTries;
    ClosePort();
    if (m_nTries <= 0) {
        if (m_cState == 'v')
            log_.Write("KP v0.00 ********************\n", 1);
        for (int ch : {1, 2})
            log_.Stamped(TimeoutText(m_cState), ch);
        m_cState = 'x';
        app_.RecordResult(kControllerSilent);
        quit_ = true;
        return;
    }
    if (m_cState == 0) {
        app_.RecordResult(kPortFailed);
        quit_ = true;
        return;
    }
    // Part of a record came and the rest did not: the controller has moved
    // on to the next record, so the same one is asked for with GetLast.
    if (m_cState == 'n' && !m_strReply.empty()) {
        m_strReply.clear();
        m_cState = 'l';
    }
    if (OpenPort())
        Resend();
}

void CYRQeodView::OnWatchdog()
{
    log_.Stamped("OnTimer Event\n", 3);
    watchdog_.reset();
    ClosePort();
    log_.Stamped("YRQ Automatically Closed After 10 Minutes.\n\n\n\n", 1);
    log_.Write("\n\n\n", 2);
    quit_ = true;
}

// ------------------------------------------------------------- clean-up

void CYRQeodView::Destroy()
{
    ClosePort();
    if (m_bClearOnly) {
        CloseLogFiles();
        replyTimer_.reset();
        watchdog_.reset();
    } else {
        Cleanup();
    }
    // The run has ended: its note goes.
    note_.End();
}

void CYRQeodView::Cleanup()
{
    log_.Stamped("Cleanup()\n", 2);
    if (m_bProductMixRead) {
        const std::vector<fs::path> failed =
            WriteProductFiles(files_.collectedProducts, files_.rawProducts, m_strProductNames, language_, Now());
        if (failed.empty())
            log_.Stamped("Product Mix written.\n", 1);
        for (const fs::path& file : failed)
            NotWritten(file);
    }
    const std::string shortHeader = Printf("%s, %s, KP v%.02f, %d\n", xwNum_.c_str(),
                                           FormatLocal(Now(), "%m/%d/%Y %H:%M:%S").c_str(), m_nVersion / 100.0,
                                           m_bNewFirmware ? 669 : 664);
    // The outbox's data file goes to the server, which takes a file without
    // records for a night without errors: only a night that read its data
    // (the last controller finished) leaves one. The collected file stays
    // here and only marks the run.
    for (const fs::path& file : {files_.collectedData, files_.rawData}) {
        if (file == files_.rawData && !m_bDone)
            continue;
        if (!FileExists(file) && !WriteFileAtomic(file, shortHeader))
            NotWritten(file);
    }

    const fs::path source = ResolveCase(paths_.pcpFolder / "LaborCfg.txt");
    const fs::path copy = paths_.inbox() / (store_ + "_YRQLabor_" + FormatLocal(Now(), "%Y%m%d") + ".raw");
    std::string error;
    const std::string message =
        CopyLabourFile(source, copy, Now(), error)
            ? Printf("Labor File Copied from %s to %s.\n", source.c_str(), copy.c_str())
            : Printf("Error Copying Labor File from %s to %s.\n\t\t%s\n", source.c_str(), copy.c_str(),
                     error.substr(0, 256).c_str());
    log_.Stamped(message, 1);
    TellHeldRecords();
    CloseLogFiles();
    IniFile(paths_.yrqIni).WriteString("Instance", "eodHandle", "0");
    replyTimer_.reset();
    watchdog_.reset();
    if (m_bDone)
        Upload();
}

void CYRQeodView::Upload()
{
    const IniFile yrq(paths_.yrqIni);
    const int connection = ReadConnection(paths_.yrqIni);
    std::optional<UploaderRun> upload;
    if (OutboxPending(paths_.inbox()) && connection != 0)
        upload = RunUploader(paths_.folder, connection);
    FinalInputs in;
    in.prevResult = app_.GetPrevResult();
    in.pendingAfter = OutboxPending(paths_.inbox());
    // Why the files stay goes into the log, which waits with them.
    if (const std::string report = upload && in.pendingAfter ? UploaderReport(*upload) : ""; !report.empty())
        log_.Stamped(report, 1);
    in.connection = connection;
    in.corpInst = yrq_ini::ReadCorpInst(yrq);
    in.dataFileExisted = m_bDataFileExisted;
    in.eodErrorMessage = yrq_ini::ReadEodErrorMessage(yrq);
    in.backupLowerCase = app_.CommandLine().find("/b") != std::string::npos;
    in.backupRun = app_.IsBackupRun();
    in.filesNotWritten = m_bFilesNotWritten;
    app_.RecordResult(FinalResult(in));
}

}  // namespace pallix::eod
