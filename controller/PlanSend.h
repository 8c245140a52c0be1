#pragma once
// The plan send of the Data Transfer page: the send button's handler and
// the send itself, record by record, to the controller on the selected COM
// port; in Pallix Mode the controller files instead. The page owns one
// PlanSend beside its TSerialComm and supplies its controls through
// TransferPage.

#include "controller/PlanRecords.h"
#include "controller/TSerialComm.h"
#include "controller/TransferPage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

class PlanSend {
public:
    PlanSend(TSerialComm& comm, TransferPage& page);

    // Starts the end-of-day collector after a good send (the page's
    // StartYRQeodRun); nothing when empty.
    std::function<void()> startCollector;

    // Handler of SendKPData1, SendKPData2, SendKPData3 (and the combined
    // buttons, which address controller C): `senderName` is the pressed
    // button's component name.
    void SendKPData1Click(std::string_view senderName);
    // One send to the selected port; true when every queued record was
    // accepted. A product mix that would plan nothing is not sent: the
    // verdict is set and nothing is opened.
    bool SendForecast();
    // Advances the progress bar; true for 'g', else a box (33 for 't').
    bool ReportSendStatus(char status);

    char SendClock();
    char SendBeginRecord(int opcode, int weekday, int weekdayPlus7);
    char SendEndRecord(int weekday);

    // Today's change-over time of the forecast model in minutes.
    static uint16_t ChangeOverMinutes();

    uint16_t SelectedPort() const { return selectedPort_; }
    void SetSelectedPort(uint16_t port) { selectedPort_ = port; }
    const std::vector<std::string>& Queue() const { return queue_; }
    bool EmptyMixVerdict() const { return emptyMix_; }
    int Weekday() const { return weekday_; }

    // The send's inputs from the main window, the model and the clock.
    SendContext CurrentContext() const;

private:
    void ConnectionBox(uint16_t message);

    TSerialComm& comm_;
    TransferPage& page_;
    uint16_t selectedPort_ = 0;
    std::vector<std::string> queue_;
    uint16_t changeOverMinutes_ = 0;
    bool emptyMix_ = false;
    int weekday_ = 0;
};

// [LastFileLoaded] FileName of the settings file (default "C:\out\None")
// and [POS File Directory] Path (default "C:\out").
std::string SettingsLastFileLoaded();
std::string SettingsPosFileDirectory();

}  // namespace pallix
