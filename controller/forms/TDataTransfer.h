#pragma once
// The "Data Transfer" page: one to three buttons that send the plan to the
// kitchen controllers A, B and C (or, in Pallix Mode, write the controller
// files), the progress bar of every controller exchange, the workbook and
// label-printer buttons, and the end-of-day run after a send. It owns the
// program's one TSerialComm.

#include "controller/EodAfterSend.h"
#include "controller/LabelPrinterTransfer.h"
#include "controller/PlanReadBack.h"
#include "controller/PlanSend.h"
#include "controller/TSerialComm.h"
#include "controller/TransferPage.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Timer.h"

#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDataTransfer : public pallix::Form, public pallix::TransferPage {
public:
    TDataTransfer();
    ~TDataTransfer() override;

    pallix::Label Label1{*this, u"Update Status Bar"};
    pallix::Label KPLabel{*this};
    pallix::Label GVTSMessage{*this};
    pallix::ProgressBar ProgressBar1{*this};
    pallix::Button HelpNow{*this, u"What Do I Do Now"};
    pallix::GroupBox YRQStatus{*this, u"YRQ Check"};
    pallix::Button DoneButton{YRQStatus, u"Done"};
    pallix::ListBox YRQStatusListBox{YRQStatus};
    pallix::Button SendKPData1{*this, u"     Send Forecast to        Kitchen Pallix A"};
    pallix::Button SendKPData2{*this, u"     Send Forecast to        Kitchen Pallix B"};
    pallix::Button SendKPData3{*this, u"     Send Forecast to        Kitchen Pallix C"};
    pallix::Button SendForecastAndGVTS{*this, u"Send Forecast to Kitchen Pallix && Label Pallix"};
    pallix::Button SendGVTSFiles{*this, u"Send Forecast to Label Pallix"};
    pallix::Button KPPrintAndSend{*this, u"Send Forecast to Kitchen Pallix && Print GVTS Forms"};
    pallix::Button KPPrintOnly{*this, u"Print GVTS Forms"};
    pallix::Button KP_GVTS{*this, u"GVTS"};
    pallix::Timer YrqTimer;
    pallix::Timer GVTSTimer;

    // --- window events -----------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormPaint();
    // The workbook buttons after the workbook dialog: a chosen workbook
    // enables them, a cancelled one disables all but KP_GVTS. A button whose
    // command is not part of this build stays disabled.
    void WorkbookChosen(bool chosen);
    void FormDestroy() {}
    void FormKeyDown(uint16_t& key, unsigned shift);
    void SendKPData1KeyDown(uint16_t& key, unsigned shift);
    void GetKPDataKeyDown(uint16_t& key, unsigned shift);
    void OnClickDone() { YRQStatus.Hide(); }
    void SieralProgressTimer() { ProgressBar1.StepIt(); }

    // --- plan send, read-back, controller files ----------------------------
    // `senderName`: "SendKPData1", "SendKPData2" or another button's name
    // (controller C).
    void SendKPData1Click(std::string_view senderName);
    bool SendForecast() { return send_.SendForecast(); }
    // Reads from the controller of the send button pressed last; before any
    // send, from controller A.
    void GetKPDataClick();
    static uint16_t ChangeOverMinutes() { return pallix::PlanSend::ChangeOverMinutes(); }

    // --- end-of-day run -----------------------------------------------------
    void StartYRQeodRun() { eod_.Start(); }
    void YRQOnTimer() { eod_.Tick(); }
    void ShowYRQeodResult(uint32_t exitCode) { eod_.ShowResult(exitCode); }
    // The status dialog the run fills (the program's TYRQStatusDlg); the
    // page's own YRQ Check box serves until one is set.
    void SetStatusView(pallix::EodStatusView* view);

    // The main window's page switch by function key (TForm1::SelectTabByKey).
    std::function<void(uint16_t key)> selectTabByKey;

    // --- planning workbook and label printer --------------------------------
    // The button handlers. The combined ones send first and then arm their
    // run whatever the send's outcome.
    void OnClickSendKPandGVTS();
    void OnClickSendGVTSFiles();
    void OnClickSendKPandPrintGVTS();
    void PrintOnlyClick();
    void GVTS_Click();
    void StartGVTSPrint();
    // One step of the workbook run (GVTSTimer).
    void GVTSOnTimer();
    // The date argument of the scripts: the recalled forecast's date plus a
    // week, "mm/dd/yyyy"; empty (after a box) when it cannot be built.
    std::string GetGVTSDate();
    void WhatDoIDoNow() { if (showHelp) showHelp(); }

    // The main window's label-printer operations and the page's help.
    std::function<void(bool)> setFtpTestInteractive;
    std::function<void()> testFTP;
    std::function<void()> ftpRenameFiles;
    std::function<void()> showHelp;
    // What the transfer shows on this page (progress and GVTSMessage).
    pallix::LabelPrinterView& LabelPrinterProgress();

    // The workbook run record.
    enum GVTSRunState : int16_t { GVTSIdle = 0, GVTSStartPending = 1, GVTSRunning = 2, GVTSEnded = 5, GVTSClosing = 6 };
    int16_t GVTSState() const { return gvtsState_; }
    bool GVTSLabelPrinter() const { return gvtsLabelPrinter_; }

    pallix::TSerialComm& SerialComm() { return comm_; }
    pallix::PlanSend& Send() { return send_; }
    pallix::PlanReadBack& ReadBack() { return readBack_; }
    pallix::EodRun& EodRunState() { return eod_; }

    // --- TransferPage ---------------------------------------------------------
    bool ProgressCanFocus() const override;
    void FocusProgress() override { ProgressBar1.SetFocus(); }
    void SetProgressMax(int max) override { ProgressBar1.SetMax(max); }
    void SetProgressPosition(int position) override { ProgressBar1.SetPosition(position); }
    void StepProgress() override { ProgressBar1.StepIt(); }
    void SetBusyCursor(bool busy) override;
    void ProcessMessages() override;
    void FocusPage() override;
    void FocusMainWindow() override;

private:
    class StatusView;
    void HandFunctionKey(uint16_t& key, unsigned shift);
    void PlaceStatusLabel();
    void PlaceControllerLabel(int pageWidth);
    class GVTSView;
    bool GVTSRunRefused();
    void ArmScriptRun(const char* script);
    void ArmGVTSRun();
    bool StartGVTSProgram();
    std::u16string GVTSScriptFailure();
    void EndGVTSRun();
    std::string CombinedSenderName(const char* button) const;

    pallix::TSerialComm comm_;
    pallix::PlanSend send_{comm_, *this};
    pallix::PlanReadBack readBack_{comm_, *this};
    std::unique_ptr<StatusView> ownStatus_;
    pallix::EodStatusView* status_ = nullptr;
    pallix::EodRun eod_;
    bool busy_ = false;
    int statusTop_ = 336;  // where "Update Status Bar" stands when its line fits over the bar

    std::shared_ptr<GVTSView> gvtsView_;  // made where the view is defined
    int16_t gvtsState_ = GVTSIdle;
    pallix::Process gvtsProcess_;
    std::u16string gvtsFailure_;          // why the script's run failed (empty: it did not)
    bool gvtsSpreadsheet_ = false;        // the spreadsheet program, else the script host
    std::vector<std::string> gvtsArgs_;   // the script first, when a script runs
    std::filesystem::path gvtsFolder_;    // working folder
    bool gvtsLabelPrinter_ = false;
};

// The one page, reached by the rest of the program (null before it exists).
TDataTransfer* DataTransfer();
