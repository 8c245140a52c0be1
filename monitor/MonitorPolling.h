#pragma once
// The monitor's exchange with the first kitchen controller: the start-up
// handshake and retrieval of the whole error buffer, then one request a
// minute for the records added since; the counters and the grade kept
// from the records. Window-free: the view supplies the port, the two
// timers and the controls through MonitorHost, and calls the handlers
// below from its window thread.

#include <string>
#include <vector>

#include "monitor/MonitorGrade.h"
#include "monitor/MonitorSetup.h"

namespace pallix::yrq {

enum class PollState {
    Idle,
    AwaitVersion,
    AwaitRestaurant,
    AwaitFirstRecord,
    AwaitNextRecord,
    AwaitLastRecord,
    AwaitClear,
    AwaitTime,
    Retrieved,
};

// Control ids of the view that the polling writes.
enum ViewControl : int {
    IDC_HOLD_COUNT = 1004,
    IDC_OVERCOOK_COUNT = 1005,
    IDC_DELAY_COUNT = 1006,
    IDC_GRADE_LETTER = 1011,
    IDC_HOLD_LIST = 1012,
    IDC_OVERCOOK_LIST = 1013,
    IDC_DELAY_LIST = 1014,
    IDC_GRADE_CAPTION = 1016,
};

class MonitorHost {
public:
    virtual ~MonitorHost() = default;
    // The COM port; the host hands received bytes to OnSerialEvent.
    virtual bool OpenDevice(int comPort) = 0;
    virtual void CloseDevice() = 0;
    virtual void WriteDevice(const std::string& bytes) = 0;
    // Timer 1 (1 s, clock and minute cycle) and timer 2 (reply time-out):
    // true (re)starts it, false kills it.
    virtual void SetClockTimer(bool on) = 0;
    virtual void SetReplyTimer(bool on) = 0;
    virtual void ShowStatus(const std::u16string& text) = 0;
    // A box that does not hold the monitor up: it opens once the event in
    // hand is done, the timers and the port go on while it is open, and a
    // box of the same text that is still open is not opened again.
    virtual void ShowNotice(const std::u16string& text) = 0;
    virtual void SetControlText(int id, const std::u16string& text) = 0;
    virtual void SetListCell(int list, int row, int column, const std::u16string& text) = 0;
    virtual void AdvanceClock() {}
    virtual bool AskPassword() = 0;     // the password dialog; true on the right one
    virtual void EndProgram() = 0;      // ends the message loop
    virtual void SaveLanguage() {}      // the language in use into the set-up, before it is saved
    virtual void WriteInstanceHandle(const std::string& value) = 0;  // [Instance] Handle
};

class MonitorPoller {
public:
    MonitorPoller(MonitorHost& host, MonitorSetup& setup);

    // The first update's part: OpenPort, then the version request when the
    // port opened.
    void Start();

    // Port and requests.
    void OpenPort();
    void ClosePort();
    void SendGetVersion();
    void SendSetRestaurant();
    void SendGetAll();
    void SendGetNext();
    void SendGetLast();
    void SendClearBuf();
    void SendTime();
    void ResumePolling();
    void StopPolling();
    void SetStatusLine(const std::u16string& text, unsigned id);

    // Events. `param`: event bits in the low 16 bits, error code in the
    // high 16; `bytes`: everything read for this event.
    void OnSerialEvent(unsigned param, const std::string& bytes);
    void OnClockTimer();  // timer 1
    void OnReplyTimer();  // timer 2

    // Commands.
    void Retry();                       // Ctrl+R
    void BeginCommSettings();           // Ctrl+Q, before the dialog
    void EndCommSettings(bool ok);      // after it
    void BeginEodTask();                // before the end-of-day dialog
    void EndEodTask();                  // after it
    void ClearController();             // asks the password
    void ResendTime();                  // Ctrl+T
    void BreakReconnect();
    void OnDestroy();                   // the view goes: port, settings, closing lines

    // Records, counters and grade.
    void OnRecordReply();
    void UpdateGrade();
    void ReloadToday();
    // Back from a past day: today's counts, lists and grade as they stand.
    void ShowToday();
    // The set-up's file names changed (the store number was given at the
    // first start): the log writer follows them.
    void ReopenLog() { log = MonitorLog(setup); }

    // State, for the view and the tests.
    PollState State() const { return pollState; }
    int Tries() const { return tries; }
    int Countdown() const { return countdown; }
    void SetCountdown(int value) { countdown = value; }
    bool PortOpen() const { return portOpen; }
    char FrameOpen() const { return frameOpen; }
    int ControllerVersion() const { return controllerVersion; }
    int BufferSize() const { return bufferSize; }
    bool NewFirmware() const { return newFirmware; }
    int Grade() const { return grade; }
    bool ForcedF() const { return forcedF; }
    bool TodayMode() const { return todayMode; }
    // No data to grade: nothing retrieved yet, or the controller stopped
    // answering; the grade and the counts show "?".
    bool NoData() const { return noData; }
    void SetTodayMode(bool today) { todayMode = today; }
    const ChartData& Data() const { return data; }
    int StoredCount() const { return static_cast<int>(storedRecords.size()); }
    unsigned StatusId() const { return statusId; }
    const std::string& ReplyText() const { return replyText; }
    const MonitorLog& Log() const { return log; }
    // The letter shown last in control 1011.
    const std::u16string& LetterShown() const { return letterShown; }

    static constexpr std::size_t kStoreLimit = 1600;

private:
    void Send(PollState state, const std::string& frame, const std::string& logText);
    std::string Framed(const std::string& text) const;
    void OnVersionReply();
    void OnRestaurantReply(char first);
    void ShowCountdown();
    void ShowLists(int row);
    void ShowAllLists();
    void SetLetter(const std::u16string& letter);
    void CountLive(const MonitorRecord& r);
    bool SpendTry();
    void MarkNoData();
    void ShowGrade(const GradeSums& s);
    void EndResumedRetrieval();

    MonitorHost& host;
    MonitorSetup& setup;
    MonitorLog log;

    PollState pollState = PollState::Idle;
    PollState savedState = PollState::Idle;
    int tries = 5;
    char frameOpen = '{';
    char frameClose = '}';
    int countdown = -1;
    std::string replyText;
    bool portOpen = false;
    int controllerVersion = 0;
    bool newFirmware = false;
    int bufferSize = 400;
    // Nothing is under way before the first request: the idle text.
    unsigned statusId = 57345;

    ChartData data;
    std::vector<std::string> storedRecords;
    bool storeFullLogged = false;
    bool retrievalDone = false;  // the start-up retrieval has ended once
    bool noData = true;
    int recordsRead = 0;
    int nullRecords = 0;
    int grade = 100;
    bool todayDate = true;
    bool earlyPeriod = true;
    int currentDayPart = 1;
    bool forecastReceived = false;
    bool forcedF = false;
    bool todayMode = true;
    std::u16string letterShown = u"A+";
};

}  // namespace pallix::yrq
