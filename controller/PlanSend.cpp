/*
 * Turns a press of a send button into either a set of controller files or a serial send of the
 * whole plan. The handler picks the COM port and calls SendForecast, which recalculates the plan,
 * refuses an empty mix, reads the firmware version and then sends the clock, begin, queued and end
 * records in that order. The version shapes the queue, so it is read before the context is taken.
 * emptyMix_ tells the handler why a send returned false, and weekday_ carries the label's day into
 * the end record.
 */
#include "controller/PlanSend.h"

#include "wire/ControllerCommands.h"
#include "controller/ControllerFiles.h"
#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/Settings.h"
#include "planning/MgrScheduleModel.h"
#include "planning/ProductMixCalc.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"

namespace pallix {

namespace {

constexpr uint16_t kMsgSendComplete = 40;
constexpr uint16_t kMsgForecastCreated = 357;
constexpr uint16_t kMsgCheckProductMix = 358;
constexpr uint16_t kMsgProductMixEmpty = 359;

}  // namespace

// Reads the settings file anew on every call, whereas CurrentContext takes the last loaded
// forecast from the main window.
std::string SettingsLastFileLoaded()
{
    return ReadLastFileLoaded(IniFile(SettingsFilePath()));
}

std::string SettingsPosFileDirectory()
{
    return ReadPosFileDirectory(IniFile(SettingsFilePath()));
}

// Both references are kept, so the comm object and the page must outlive this one.
PlanSend::PlanSend(TSerialComm& comm, TransferPage& page) : comm_(comm), page_(page) {}

// The model holds the time as text; "10:30 AM" comes back as 630.
uint16_t PlanSend::ChangeOverMinutes()
{
    return ChangeOverMinutesOf(Forecast().GetChangeOverTime());
}

// The version is the one ReadVersion stored last, 0 after a failed read, so a send takes its
// context only once the version is known.
SendContext PlanSend::CurrentContext() const
{
    SendContext c;
    c.version = comm_.GetVersion();
    c.currencyIndex = MainWindowSettings().GetCurrencyIndex();
    c.languageIndex = MainWindowSettings().GetLanguageIndex();
    c.lastFileLoaded = MainWindowSettings().GetLastFileLoaded();
    c.today = LocalNow();
    return c;
}

void PlanSend::SendKPData1Click(std::string_view senderName)
{
    MainSettings& main = MainWindowSettings();
    // Taken before the send, so the name recorded afterwards is the one the settings file held
    // when the button was pressed.
    const std::string forecastName = ForecastNameOf(SettingsLastFileLoaded(), SettingsPosFileDirectory());
    if (senderName == "SendKPData1")
        selectedPort_ = static_cast<uint16_t>(main.GetComPortA());
    else if (senderName == "SendKPData2")
        selectedPort_ = static_cast<uint16_t>(main.GetComPortB());
    else
        selectedPort_ = static_cast<uint16_t>(main.GetComPortC());

    if (main.GetPallixMode()) {
        const ControllerFilesResult files = WriteControllerFiles(Forecast());
        if (files.ok)
            StandardBoxOK(Msg(kMsgForecastCreated), u"");
        else
            StandardBoxOK(u"The controller files could not be written:\n" + WindowsPathText(files.failedPath),
                          Msg(transfer_msg::kErrorCaption));
        return;
    }

    const bool sent = SendForecast();
    // SendForecast returns false for an empty mix as well as for a failed line, so the verdict has
    // to be looked at before the result.
    if (emptyMix_) {
        StandardBoxOK(Msg(kMsgCheckProductMix), Msg(kMsgProductMixEmpty));
        return;
    }
    if (sent) {
        Schedule().SetForecastName(MgrScheduleModel::kToday, forecastName);
        // The controller has accepted the records by now; a failed save costs only the recorded
        // name and does not stop the steps below.
        if (!Schedule().SaveLaborCfg()) {
            const std::filesystem::path labour = Schedule().LaborCfgPath();
            std::u16string text = u"The file " + WindowsPathText(labour) + u" could not be written.";
            if (FileExists(labour))
                text += u" It keeps its previous contents; today's forecast name is not recorded in it.";
            StandardBoxOK(text, Msg(transfer_msg::kErrorCaption));
        }
        if (!Forecast().IsCorporateInstallation()) {
            comm_.Close();
            if (startCollector)
                startCollector();
            comm_.Close();
        }
    } else {
        // The send has said what failed, in one box; a second one would only
        // repeat it.
        comm_.Close();
    }
}

// The busy cursor goes off here because the callers leave SendForecast right after the box without
// clearing it themselves.
void PlanSend::ConnectionBox(uint16_t message)
{
    page_.SetBusyCursor(false);
    CatalogueBox(message, transfer_msg::kErrorCaption);
    page_.FocusPage();
}

bool PlanSend::SendForecast()
{
    // A verdict left from an earlier send would make the handler report this one as empty.
    emptyMix_ = false;
    page_.SetBusyCursor(true);
    page_.ProcessMessages();

    // The plan goes out as the pages show it now: ratios of an earlier
    // change-over are not sent.
    RecalculatePlan();

    // A mix that would plan nothing must not replace the controller's plan.
    if (ProductMixEmpty(Forecast())) {
        emptyMix_ = true;
        page_.SetBusyCursor(false);
        return false;
    }

    if (!comm_.Open(static_cast<uint8_t>(selectedPort_), 19200, 'N', 8, 1)) {
        ConnectionBox(transfer_msg::kComPortUnavailable);
        return false;
    }
    // Both flag bits are clear, so DTR and RTS go off before the port is closed and opened again.
    comm_.SetLines(0);
    comm_.Close();
    // ReadVersion works through Request, which does not open the port itself.
    comm_.Open(static_cast<uint8_t>(selectedPort_), 19200, 'N', 8, 1);

    const char version = comm_.ReadVersion();
    if (version != 'g') {
        ConnectionBox(transfer_msg::ForStatus(version));
        comm_.Close();
        return false;
    }

    SendClock();
    page_.StepProgress();

    const SendContext context = CurrentContext();
    const bool newer = context.version >= kp::kVersionProfiles;
    if (newer) {
        // Begin and end records go only to firmware from kVersionProfiles on. A label of Thu0915
        // gives weekday 4, and the begin record then carries 4 and 11.
        weekday_ = ForecastLabelOf(context.lastFileLoaded, context.today).weekday;
        ReportSendStatus(SendBeginRecord(kp::kBegin, weekday_, weekday_ + 7));
    }

    SendQueue queue = BuildSendQueue(Forecast(), context);
    queue_ = std::move(queue.records);
    changeOverMinutes_ = ChangeOverMinutes();
    if (newer)
        weekday_ = queue.weekday;

    // Discards the steps made for the clock and begin records, so that the bar runs over the queue
    // alone.
    page_.SetProgressPosition(0);
    page_.SetProgressMax(static_cast<int>(queue_.size()));
    bool allAccepted = true;
    for (const std::string& record : queue_) {
        if (!ReportSendStatus(comm_.SendRecord(record))) {
            allAccepted = false;
            break;
        }
    }
    // The end record tells the controller that the plan is complete: never
    // after a record that did not go (a controller that recovers would run
    // half a plan).
    if (newer && allAccepted)
        ReportSendStatus(SendEndRecord(weekday_));

    page_.SetBusyCursor(false);
    page_.ProcessMessages();
    if (allAccepted) {
        CatalogueBox(kMsgSendComplete, transfer_msg::kInformation);
        page_.FocusMainWindow();
    } else {
        comm_.Close();
    }
    page_.SetProgressPosition(0);
    page_.FocusPage();
    return allAccepted;
}

// The bar advances on failure too. SendRecord yields only 'g' or 't', so the unknown-status box is
// for letters from elsewhere.
bool PlanSend::ReportSendStatus(char status)
{
    page_.StepProgress();
    if (status == 'g')
        return true;
    CatalogueBox(status == 't' ? transfer_msg::kTimeOut : transfer_msg::kUnknownStatus, transfer_msg::kErrorCaption);
    page_.FocusMainWindow();
    return false;
}

char PlanSend::SendClock()
{
    return comm_.SendRecord(ClockRecord(LocalNow()));
}

char PlanSend::SendBeginRecord(int opcode, int weekday, int weekdayPlus7)
{
    page_.SetBusyCursor(true);
    const char status = comm_.SendRecord(BeginRecord(opcode, weekday, weekdayPlus7));
    page_.SetBusyCursor(false);
    return status;
}

char PlanSend::SendEndRecord(int weekday)
{
    return comm_.SendRecord(EndRecord(weekday));
}

}  // namespace pallix
