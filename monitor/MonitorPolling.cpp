/*
 * Talks to the kitchen controller over a serial port, one request at a time, and turns its records
 * into live error counts and a grade. Each request sets pollState to the answer it awaits, and
 * incoming bytes are handled according to that state. A start goes through version, restaurant and
 * stored records, each answer triggering the next request; after that the clock timer sends one
 * request a minute. A countdown of -1 means there is no minute cycle, and zero or more counts the
 * ticks up to 60. Failures draw on a shared number of tries, and when these are used up polling
 * stops until a command resumes it.
 */
#include "monitor/MonitorPolling.h"

#include <cstdio>
#include <cstdlib>

#include "wire/ControllerFrame.h"
#include "monitor/MonitorStrings.h"
#include "platform/CodePage.h"

namespace pallix::yrq {

namespace {

std::u16string Wide(const std::string& s)
{
    return ToWide(s);
}

std::u16string Number(int n)
{
    return Wide(std::to_string(n));
}

int MinuteOfDay(const LocalTime& l)
{
    return l.hour * 60 + l.minute;
}

}  // namespace

MonitorPoller::MonitorPoller(MonitorHost& h, MonitorSetup& s) : host(h), setup(s), log(s) {}

// If the port fails no request goes out and pollState stays as it was. OnClockTimer relies on that
// to begin with the handshake once the port opens.
void MonitorPoller::Start()
{
    OpenPort();
    if (portOpen)
        SendGetVersion();
    else
        countdown = LocalNow().second;  // the next minute tries again
}

// ---- port and requests ------------------------------------------------

void MonitorPoller::OpenPort()
{
    // Makes the call harmless on an open port, so commands can call it before any request. A
    // failure is reported through portOpen.
    if (portOpen)
        return;
    if (!host.OpenDevice(setup.comPort)) {
        host.ShowNotice(LoadString(IDS_PROBLEM_CONNECTING));
        return;
    }
    portOpen = true;
    host.SetReplyTimer(true);
}

// Leaves the reply timer alone; callers that want it quiet stop it themselves.
void MonitorPoller::ClosePort()
{
    if (!portOpen)
        return;
    host.CloseDevice();
    portOpen = false;
}

// The checksum covers the text without the frame characters and is written as three digits: a sum
// of 300 leaves 44 and is sent as "044".
std::string MonitorPoller::Framed(const std::string& text) const
{
    char sum[8];
    std::snprintf(sum, sizeof sum, "%03d", TextChecksum(text) % 256);
    return std::string(1, frameOpen) + text + sum + std::string(1, frameClose);
}

void MonitorPoller::Send(PollState state, const std::string& frame, const std::string& logText)
{
    // Set before the write, so that whatever arrives next is judged as the answer to this request.
    pollState = state;
    // A reply left over from a request that timed out never mixes with
    // the answer to this one.
    replyText.clear();
    host.SetReplyTimer(true);
    host.WriteDevice(frame);
    log.WriteLog("", 3);
    log.WriteLog(logText, 3);
}

void MonitorPoller::SendGetVersion()
{
    // The two framings alternate with the tries: 5 uses braces, 4 the control characters, 3 braces
    // again. The pair in use when the controller answers stays in frameOpen and frameClose, and
    // all later requests are built with it.
    if (tries % 2 == 1) {
        frameOpen = '{';
        frameClose = '}';
    } else {
        frameOpen = kStx;
        frameClose = kEtx;
    }
    SetStatusLine(LoadString(IDS_HANDSHAKING), IDS_HANDSHAKING);
    Send(PollState::AwaitVersion, std::string(1, frameOpen) + "25,147" + frameClose, "{25,147} = GetVersion()\n");
}

void MonitorPoller::SendSetRestaurant()
{
    const std::string& store = setup.storeNumber;
    // Keeps the last seven characters. The number goes out as two 16-bit halves: 1234567 is 18 *
    // 65536 + 54919 and becomes "40,00018,54919,". Seven digits keep the upper half at 152 or
    // less. A store number that does not start with a number is sent as 0.
    const std::string digits = store.size() > 7 ? store.substr(store.size() - 7) : store;
    const unsigned long n = std::strtoul(digits.c_str(), nullptr, 10);
    char text[32];
    std::snprintf(text, sizeof text, "40,%05hu,%05hu,", static_cast<unsigned short>(n / 65536),
                  static_cast<unsigned short>(n % 65536));
    const std::string frame = Framed(text);
    SetStatusLine(LoadString(IDS_HANDSHAKING), IDS_HANDSHAKING);
    Send(PollState::AwaitRestaurant, frame, frame + " = SetRestaurant()\n");
}

void MonitorPoller::SendGetAll()
{
    Send(PollState::AwaitFirstRecord, std::string(1, frameOpen) + "34,147" + frameClose, "{34,147} = GetAll()\n");
}

void MonitorPoller::SendGetNext()
{
    Send(PollState::AwaitNextRecord, std::string(1, frameOpen) + "35,148" + frameClose, "{35,148} = GetNext()\n");
}

void MonitorPoller::SendGetLast()
{
    Send(PollState::AwaitLastRecord, std::string(1, frameOpen) + "36,149" + frameClose, "{36,149} = GetLast()\n");
}

// The caller has to save pollState first, because sending overwrites it.
void MonitorPoller::SendClearBuf()
{
    Send(PollState::AwaitClear, std::string(1, frameOpen) + "37,150" + frameClose, "{37,150} = ClearBuf()\n");
}

// The format depends on newFirmware, which OnRestaurantReply sets: one carries time, date and
// weekday, the other only hour and minute.
void MonitorPoller::SendTime()
{
    const LocalTime l = LocalNow();
    char text[64];
    if (newFirmware)
        std::snprintf(text, sizeof text, "31,%03d,%03d,%03d,%03d,%03d,%03d,", l.minute, l.hour, l.day, l.month,
                      l.year % 100, l.dayOfWeek);
    else
        std::snprintf(text, sizeof text, "39,%03d,%03d,", l.hour, l.minute);
    const std::string frame = Framed(text);
    Send(PollState::AwaitTime, frame, frame + " = SendTime()\n");
}

// Sends again the request whose answer was outstanding, so an interrupted exchange continues where
// it stopped. Nothing has been asked yet in Idle, so that begins with the version.
void MonitorPoller::ResumePolling()
{
    // Until the start-up retrieval has ended it runs request after reply,
    // without the minute cycle.
    if (!retrievalDone)
        countdown = -1;
    switch (pollState) {
    case PollState::Idle:
    case PollState::AwaitVersion: SendGetVersion(); break;
    case PollState::AwaitRestaurant: SendSetRestaurant(); break;
    case PollState::AwaitFirstRecord: SendGetAll(); break;
    case PollState::AwaitNextRecord: SendGetNext(); break;
    case PollState::AwaitLastRecord: SendGetLast(); break;
    case PollState::AwaitTime: SendTime(); break;
    // In Retrieved no answer is outstanding, and a clearing is not repeated on its own.
    case PollState::AwaitClear:
    case PollState::Retrieved: break;
    }
}

void MonitorPoller::StopPolling()
{
    // Comes before the settings are written; the message below covers the language as well.
    host.SaveLanguage();
    if (!SaveExitSettings(setup)) {
        log.WriteLog("", 1);
        log.WriteLog("YRQ.ini could not be written: the exit settings and the language were not saved.\n", 1);
    }
    host.WriteInstanceHandle("0");
    host.SetClockTimer(false);
    host.SetReplyTimer(false);
}

// Remembering the id lets OnClockTimer load the text again, so the line follows a change of
// language.
void MonitorPoller::SetStatusLine(const std::u16string& text, unsigned id)
{
    statusId = id;
    host.ShowStatus(text);
}

void MonitorPoller::ShowCountdown()
{
    statusId = IDS_COUNTDOWN;
    // At a countdown of 12 the line shows 48.
    host.ShowStatus(FormatMessageText(LoadString(IDS_COUNTDOWN), {60 - countdown}));
}

// ---- events ---------------------------------------------------------

void MonitorPoller::OnSerialEvent(unsigned param, const std::string& bytes)
{
    // The tries start afresh with a reply that is taken; a refused or
    // garbled one costs a try as a time-out does.
    const unsigned events = param & 0xFFFF;
    // The upper half of `param` reports an error, the lower half holds event bits. An error is
    // logged, but bytes that came with it are still used.
    if (param >> 16) {
        log.WriteLog("", 1);
        log.WriteLog("An internal error occurred during serial communications.", 1);
    }
    const struct {
        unsigned bit;
        const char* text;
    } lineEvents[] = {{0x40, "Break detected on input."},
                      {0x80, "A line-status error occurred."},
                      {0x02, "Event character has been received."},
                      {0x100, "Ring detected"}};
    for (const auto& e : lineEvents)
        if (events & e.bit) {
            log.WriteLog("", 1);
            log.WriteLog(e.text, 1);
        }
    if (!(events & 0x01) || bytes.empty())
        return;
    // This answer is a single letter without a frame, so it is taken before the collecting below,
    // which waits for a closing character.
    if (pollState == PollState::AwaitRestaurant && (bytes[0] == 'g' || bytes[0] == 'b')) {
        OnRestaurantReply(bytes[0]);
        return;
    }
    // Anything but a refusal counts as accepted. The state then returns to awaiting a record,
    // which is what the minute cycle continues with.
    if (pollState == PollState::AwaitTime) {
        host.SetReplyTimer(false);
        if (bytes[0] != 'b') {
            tries = 5;
            pollState = PollState::AwaitNextRecord;
        } else if (SpendTry()) {
            SendTime();
        }
        return;
    }
    // An answer can arrive in several pieces. It is complete when a piece ends with a closing
    // character, or when a piece is just the refusal "b".
    replyText += bytes;
    const char last = bytes.back();
    const bool complete = last == '}' || last == kEtx || (bytes.size() == 1 && last == 'b');
    if (!complete)
        return;
    host.SetReplyTimer(false);
    switch (pollState) {
    case PollState::AwaitVersion: OnVersionReply(); break;
    case PollState::AwaitFirstRecord:
    case PollState::AwaitNextRecord:
    case PollState::AwaitLastRecord:
    case PollState::AwaitClear: OnRecordReply(); break;
    default: break;  // kept in replyText
    }
}

void MonitorPoller::OnVersionReply()
{
    std::string reply = replyText;
    if (!reply.empty() && reply[0] == 'b') {
        replyText.clear();
        // Spending a try also changes the framing: going from 5 to 4 makes the next request use
        // the control characters. A bad checksum below has the same effect.
        if (SpendTry())
            SendGetVersion();
        return;
    }
    // An acknowledging "g" may precede the frame and is not part of the checksummed text.
    if (!reply.empty() && reply[0] == 'g')
        reply.erase(0, 1);
    log.WriteLog("", 2);
    log.WriteLog(reply, 2);
    if (!CheckReplyChecksum(reply)) {
        log.WriteLog(" - BAD CHECKSUM\n", 2);
        replyText.clear();
        if (SpendTry())
            SendGetVersion();
        return;
    }
    tries = 5;
    log.WriteLog("\n", 2);
    int version = 0;
    // Skips the frame character and a two-digit number, then reads the number after the comma:
    // "{25,430" gives 430. If nothing can be read, the earlier version stays.
    if (std::sscanf(reply.c_str(), "%*c%*02d,%d", &version) == 1)
        controllerVersion = version;
    // Sets how many records the start-up retrieval reads at most. Version 430 gives 1600 and is
    // logged as 4.30; 426 still gives 400.
    bufferSize = controllerVersion > 426 ? 1600 : 400;
    char line[64];
    std::snprintf(line, sizeof line, "KP v%.02f ********************\n", controllerVersion * 0.01);
    log.WriteLog(line, 1);
    replyText.clear();
    SendSetRestaurant();
}

// Both letters lead on to the retrieval. A "b" is no failure here; it only selects the shorter
// time format.
void MonitorPoller::OnRestaurantReply(char first)
{
    tries = 5;
    host.SetReplyTimer(false);
    newFirmware = first == 'g';
    SendGetAll();
}

void MonitorPoller::OnClockTimer()
{
    // Loads the current text again on each tick. Texts with a number in them are left out, as they
    // would appear with the bare placeholder.
    if (statusId != 0) {
        const std::u16string text = LoadString(statusId);
        if (text.find(u"!d!") == std::u16string::npos)
            host.ShowStatus(text);
    }
    host.AdvanceClock();
    host.SetControlText(IDC_GRADE_CAPTION, LoadString(IDS_GRADE));
    const LocalTime now = LocalNow();
    // The program ends itself during the first minute after 23:00 and after midnight. The return
    // keeps the port from being opened again on the same tick.
    if ((now.hour == 23 || now.hour == 0) && now.minute == 0) {
        ClosePort();
        StopPolling();
        log.WriteLog("", 1);
        log.WriteLog("YRQ Automatically Closed.\n\n\n\n", 1);
        log.WriteLog("\n\n\n", 2);
        host.EndProgram();
        return;
    }
    if (countdown >= 60) {
        // Starting from the current second, not from 0, keeps the requests near the full minute: a
        // tick that comes at second 3 makes the next wait 57.
        countdown = now.second;
        ShowCountdown();
        OpenPort();
        if (!portOpen) {
            // Nothing can be read this minute: the grade has no data.
            MarkNoData();
        } else if (pollState == PollState::Idle) {
            // The port failed at start: the handshake and the retrieval
            // now, without the minute cycle.
            countdown = -1;
            SendGetVersion();
        } else {
            SendGetNext();
        }
        UpdateGrade();
    } else if (countdown >= 0) {
        // Between requests the port is given back. At -1 neither branch runs, so a retrieval keeps
        // its port open for as long as it lasts.
        ++countdown;
        ClosePort();
        ShowCountdown();
    }
}

void MonitorPoller::OnReplyTimer()
{
    host.SetReplyTimer(false);
    ClosePort();
    if (!SpendTry())
        return;
    SetStatusLine(LoadString(IDS_TIMED_OUT), IDS_TIMED_OUT);
    host.SetReplyTimer(true);
    // During a retrieval the same request is repeated at once. In the minute cycle the next due
    // minute does it.
    if (countdown == -1) {
        OpenPort();
        ResumePolling();
    }
}

// Returns whether the caller may send again. Starting from 5, the first failure goes unseen, the
// second turns the grade into a question mark and the fifth stops the polling. The tries are then
// refilled, so a later command begins with a full set.
bool MonitorPoller::SpendTry()
{
    --tries;
    if (tries <= 0) {
        // The polling stops until a command resumes it.
        host.SetReplyTimer(false);
        ClosePort();
        countdown = -1;
        tries = 5;
        SetStatusLine(LoadString(IDS_TIMED_OUT_STOP), IDS_TIMED_OUT_STOP);
        MarkNoData();
        return false;
    }
    if (tries < 4)
        MarkNoData();
    return true;
}

void MonitorPoller::MarkNoData()
{
    noData = true;
    // The flag has to be set first, since the display reads it.
    UpdateGrade();
}

// ---- commands -------------------------------------------------------

void MonitorPoller::Retry()
{
    if (tries == 0)
        tries = 5;
    SetStatusLine(u"", 0);
    host.SetReplyTimer(false);
    ClosePort();
    // Read while the port is closed, because OpenPort does nothing on an open one and a new port
    // number would go unused.
    setup.comPort = ReadComPort(setup.pcpIniPath, setup.comPort);
    OpenPort();
    ResumePolling();
}

// Releases the port while the settings are being changed. EndCommSettings must follow, or the
// polling stays interrupted.
void MonitorPoller::BeginCommSettings()
{
    host.SetReplyTimer(false);
    ClosePort();
}

// Polling resumes after a cancel too; `ok` only decides about new tries and reading the port
// number again.
void MonitorPoller::EndCommSettings(bool ok)
{
    if (ok) {
        tries = 5;
        setup.comPort = ReadComPort(setup.pcpIniPath, setup.comPort);
    }
    host.SetReplyTimer(true);
    OpenPort();
    ResumePolling();
}

// Stops the clock timer as well, because its minute cycle would open the port again during the
// task. EndEodTask undoes all of this.
void MonitorPoller::BeginEodTask()
{
    SetStatusLine(LoadString(IDS_READY), IDS_READY);
    host.SetClockTimer(false);
    host.SetReplyTimer(false);
    ClosePort();
}

void MonitorPoller::EndEodTask()
{
    host.SetClockTimer(true);
    host.SetReplyTimer(true);
    OpenPort();
    ResumePolling();
}

void MonitorPoller::ClearController()
{
    const bool ok = host.AskPassword();
    ClosePort();
    OpenPort();
    if (ok) {
        // SendClearBuf overwrites pollState. OnRecordReply puts this value back after the answer,
        // good or bad, and resumes from there.
        savedState = pollState;
        SendClearBuf();
    } else {
        ResumePolling();
    }
}

void MonitorPoller::ResendTime()
{
    // During a retrieval, sending the time would replace the awaited state and break the chain of
    // requests.
    if (countdown < 0)
        return;
    OpenPort();
    SendTime();
}

// Changes the port alone. With the minute cycle running, the next due minute opens it again.
void MonitorPoller::BreakReconnect()
{
    if (portOpen)
        ClosePort();
    else
        OpenPort();
}

void MonitorPoller::OnDestroy()
{
    ClosePort();
    StopPolling();
    char line[160];
    // The state shows how far the connection got: Idle means that no request was sent,
    // AwaitVersion that no usable version arrived. Both are logged with version 0.00 in place of
    // the line OnVersionReply writes.
    if (pollState == PollState::Idle) {
        log.WriteLog("KP v0.00 ********************\n", 1);
        log.WriteLog("", 1);
        log.WriteLog("", 2);
        std::snprintf(line, sizeof line,
                      "Could not connect to Kitchen Pallix. COM Port %d in use or does not exist.\n", setup.comPort);
        log.WriteLog(line, 1);
        log.WriteLog(line, 2);
    } else if (pollState == PollState::AwaitVersion) {
        log.WriteLog("KP v0.00 ********************\n", 1);
        log.WriteLog("", 1);
        log.WriteLog("", 2);
        log.WriteLog("Connection timed out waiting for version number.\n", 1);
        log.WriteLog("Connection timed out waiting for version number.\n", 2);
    }
    log.WriteLog("", 1);
    log.WriteLog("YRQ Closed.\n\n\n\n", 1);
    log.WriteLog("\n\n\n", 2);
}

// ---- records --------------------------------------------------------

void MonitorPoller::SetLetter(const std::u16string& letter)
{
    // Kept because CountLive writes the letter into its log line.
    letterShown = letter;
    host.SetControlText(IDC_GRADE_LETTER, letter);
}

// Serves three situations, tested in this order: the answer to a clearing, the retrieval at
// start-up, and live records. The paths that continue empty replyText and send the next request,
// so one answer pulls in the next until an empty record ends the chain.
void MonitorPoller::OnRecordReply()
{
    log.WriteLog("", 2);
    log.WriteLog(replyText, 2);
    if (!CheckReplyChecksum(replyText)) {
        log.WriteLog(" - BAD CHECKSUM", 2);
        replyText.clear();
        if (pollState == PollState::AwaitClear) {
            pollState = savedState;
            host.ShowNotice(LoadString(IDS_ERROR));
            ResumePolling();
        } else if (SpendTry()) {
            // A garbled record is followed by GetLast, not GetNext.
            SendGetLast();
        }
        return;
    }
    tries = 5;
    log.WriteLog("\n", 2);
    if (pollState == PollState::AwaitClear) {
        replyText.clear();
        pollState = savedState;
        host.ShowNotice(LoadString(IDS_DONE));
        ResumePolling();
        return;
    }
    const auto record = ReadRecord(replyText);
    // The checksum was right but the text is no record, so it is passed over without costing a
    // try.
    if (!record) {
        replyText.clear();
        SendGetNext();
        return;
    }
    const MonitorRecord& r = *record;
    // At start-up the records are only stored, as raw text; ReloadToday counts them together at
    // the end.
    if (countdown == -1 && !retrievalDone) {
        ++recordsRead;
        statusId = IDS_GETTING_RECORD;
        host.ShowStatus(FormatMessageText(LoadString(IDS_GETTING_RECORD), {recordsRead, bufferSize}));
        if (r.event != 0) {
            if (storedRecords.size() < kStoreLimit) {
                storedRecords.push_back(replyText);
            } else if (!storeFullLogged) {
                storeFullLogged = true;
                log.WriteLog("", 1);
                log.WriteLog("Record store full: records beyond 1600 are not kept.\n", 1);
            }
        } else if (storedRecords.empty()) {
            // Counts empty events only up to the first stored record.
            ++nullRecords;
        }
        replyText.clear();
        // An event of 0 with other fields set is skipped and reading goes on. A real record goes
        // on until bufferSize is reached. A record of zeros ends the retrieval, as does the 400th
        // real record with a buffer of 400.
        if (r.event == 0 && (r.minute != 0 || r.field2 != 0 || r.field4 != 0)) {
            SendGetNext();
        } else if (recordsRead < bufferSize && r.event != 0) {
            SendGetNext();
        } else {
            SetStatusLine(LoadString(IDS_RETRIEVING), IDS_RETRIEVING);
            pollState = PollState::Retrieved;
            // Set before ReloadToday, which also moves the countdown off -1 and so starts the
            // minute cycle.
            retrievalDone = true;
            noData = false;
            ReloadToday();
            char line[128];
            std::snprintf(line, sizeof line, "Retrieved ? BODs, %d NULLs, and %d Errors from Error Buffer.\n",
                          nullRecords, static_cast<int>(storedRecords.size()));
            log.WriteLog("", 1);
            log.WriteLog(line, 1);
        }
        return;
    }
    if (noData) {
        // The controller answers again.
        noData = false;
        UpdateGrade();
    }
    if (r.event == 0) {
        replyText.clear();
        // Only a fully empty record means that there is nothing more to fetch for now.
        if (!r.IsEmpty())
            SendGetNext();
        else if (countdown == -1)
            EndResumedRetrieval();
        else
            SetStatusLine(LoadString(IDS_READY), IDS_READY);
        return;
    }
    const LocalTime now = LocalNow();
    if (r.IsDate()) {
        // The records that follow are counted only while the latest date record is today's.
        if (!IsToday(r, now)) {
            todayDate = false;
        } else {
            // A forecast of today lifts an F that was forced by a change.
            if (forcedF && r.event == 11) {
                forecastReceived = true;
                forcedF = false;
                UpdateGrade();
            }
            todayDate = true;
            // Decided anew at each date record of today: the day is past its first period once the
            // record is later than 10:30 or any later period already has errors.
            earlyPeriod = true;
            bool laterRows = false;
            for (int row = 1; row <= 4; ++row)
                laterRows = laterRows || data.dayPartErrors[static_cast<std::size_t>(row)][3] > 0;
            if (r.minute > 630 || laterRows)
                earlyPeriod = false;
        }
        replyText.clear();
        SendGetNext();
        return;
    }
    currentDayPart = r.DayPart();
    if (!todayDate) {
        replyText.clear();
        SendGetNext();
        return;
    }
    CountLive(r);
    replyText.clear();
    SendGetNext();
}

void MonitorPoller::CountLive(const MonitorRecord& r)
{
    const LocalTime now = LocalNow();
    TimePoint t = FromLocal(now.year, now.month, now.day, r.minute / 60, r.minute % 60, 0);
    // A record carries only its minute, so a time still ahead must be yesterday's: at 00:10,
    // minute 1430 means 23:50 of the day before.
    if (t > Now())
        t -= std::chrono::hours(24);
    const int tm = MinuteOfDay(ToLocal(t));
    int row;
    // Once a record has fallen into a later period, early minutes no longer count as morning:
    // minute 30 after midnight then goes to row 4, not row 0.
    if (tm < 630 && earlyPeriod) {
        row = 0;
    } else {
        earlyPeriod = false;
        row = tm >= 630 && tm < 840 ? 1 : tm >= 840 && tm < 1020 ? 2 : tm >= 1020 && tm < 1200 ? 3 : 4;
    }
    // Event 16 forces the letter F and event 12 lifts it. Neither is an error, so nothing is
    // counted.
    if (r.event == 16 || r.event == 12) {
        forcedF = r.event == 16;
        UpdateGrade();  // the letter follows at once
        return;
    }
    const int k = r.Kind();
    const int d = r.DayPart();
    const int p = r.field2;
    // These values index the arrays below, so everything out of range ends here.
    if (k < 0 || k > 2 || d < 1 || d > 2 || p < 0 || p > 23 || r.minute < 0 || r.minute >= kMinutes)
        return;
    const auto ku = static_cast<std::size_t>(k);
    // The totals at kind 3, product 24 and row 5 are raised with their parts; ShowLists reads row
    // 5 directly.
    data.minuteErrors[static_cast<std::size_t>(r.minute)][ku] += 1;
    auto& prod = data.productErrors[static_cast<std::size_t>(d)];
    prod[static_cast<std::size_t>(p)][ku] += 1;
    prod[24][ku] += 1;
    prod[static_cast<std::size_t>(p)][3] += 1;
    prod[24][3] += 1;
    const auto ru = static_cast<std::size_t>(row);
    data.dayPartErrors[ru][ku] += 1;
    data.dayPartErrors[5][ku] += 1;
    data.dayPartErrors[ru][3] += 1;
    data.dayPartErrors[5][3] += 1;
    // Counting goes on while a past day is on view, but the lists are left untouched.
    if (todayMode) {
        ShowLists(row);
        ShowLists(5);
    }
    // Must come before the log line, which records the letter this call may have changed.
    UpdateGrade();
    const std::string name =
        FromWide(setup.productNames[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p)]);
    const std::string line = eod::FormatLocal(t, "%Y-%m-%d %H:%M:%S") + "," + name + "," + KindName(k) + "," +
                             FromWide(letterShown) + "\n";
    log.WriteLog(line, 4);
}

// The counts are stored in another order than the lists appear: 2 is hold, 0 overcook and 1 delay.
void MonitorPoller::ShowLists(int row)
{
    const auto& e = data.dayPartErrors[static_cast<std::size_t>(row)];
    host.SetListCell(IDC_HOLD_LIST, row, 1, Number(e[2]));
    host.SetListCell(IDC_OVERCOOK_LIST, row, 1, Number(e[0]));
    host.SetListCell(IDC_DELAY_LIST, row, 1, Number(e[1]));
}

// The total row is summed from the five periods here, not read from row 5.
void MonitorPoller::ShowAllLists()
{
    int sums[3] = {0, 0, 0};
    for (int row = 0; row < 5; ++row) {
        ShowLists(row);
        for (std::size_t k = 0; k < 3; ++k)
            sums[k] += data.dayPartErrors[static_cast<std::size_t>(row)][k];
    }
    host.SetListCell(IDC_HOLD_LIST, 5, 1, Number(sums[2]));
    host.SetListCell(IDC_OVERCOOK_LIST, 5, 1, Number(sums[0]));
    host.SetListCell(IDC_DELAY_LIST, 5, 1, Number(sums[1]));
}

// The grade is worked out in either mode but shown only for today, so it is current when the view
// returns.
void MonitorPoller::UpdateGrade()
{
    const GradeSums s = GradeOver(data, MinuteOfDay(LocalNow()));
    grade = s.grade;
    if (todayMode)
        ShowGrade(s);
}

void MonitorPoller::ShowGrade(const GradeSums& s)
{
    // Missing data takes precedence over a forced F. The counts themselves are kept and reappear
    // once the controller answers.
    if (noData) {
        SetLetter(u"?");
        for (int id : {IDC_HOLD_COUNT, IDC_OVERCOOK_COUNT, IDC_DELAY_COUNT})
            host.SetControlText(id, u"?");
    } else {
        host.SetControlText(IDC_HOLD_COUNT, Number(s.ht));
        host.SetControlText(IDC_OVERCOOK_COUNT, Number(s.oc));
        host.SetControlText(IDC_DELAY_COUNT, Number(s.dl));
        SetLetter(forcedF ? u"F" : Wide(GradeLetter(grade)));
    }
    host.SetControlText(IDC_GRADE_CAPTION, LoadString(IDS_GRADE));
}

void MonitorPoller::ShowToday()
{
    // Set first, because UpdateGrade shows nothing without it.
    todayMode = true;
    ShowAllLists();
    UpdateGrade();
}

void MonitorPoller::EndResumedRetrieval()
{
    // Polling resumed by a command after it had stopped: the records were
    // counted as they came, and the minute cycle starts again.
    pollState = PollState::Retrieved;
    host.SetReplyTimer(false);
    SetStatusLine(LoadString(IDS_READY), IDS_READY);
    UpdateGrade();
    countdown = LocalNow().second;
}

// Starts from empty counts, so records already counted are not added twice. Both ways out set the
// countdown, which starts the minute cycle.
void MonitorPoller::ReloadToday()
{
    data.Clear();
    if (storedRecords.empty()) {
        UpdateGrade();
        countdown = LocalNow().second;
        return;
    }
    ReplayToday(data, storedRecords, setup.dataPath.string(), LocalNow(), forecastReceived, forcedF);
    if (todayMode)
        ShowAllLists();
    UpdateGrade();
    countdown = LocalNow().second;
}

}  // namespace pallix::yrq
