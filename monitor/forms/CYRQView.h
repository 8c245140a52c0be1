#pragma once
// The monitor's one view: the form of the grade, the three counters and
// the period lists, and the whole monitor behind it (the polling, the
// counters and the grade, the dialogs and the log files).

#include <QPointer>
#include <QSocketNotifier>

#include <memory>
#include <optional>

#include "wire/CSerial.h"
#include "monitor/MonitorPolling.h"
#include "monitor/MonitorSetup.h"
#include "monitor/MonitorHistory.h"
#include "monitor/forms/CChartDlgs.h"
#include "monitor/forms/CClockCtrl.h"
#include "monitor/forms/CCommSettingsDlg.h"
#include "monitor/forms/CEodTaskDlg.h"
#include "monitor/forms/CPasswordDlg.h"
#include "monitor/forms/CStoreNumberDlg.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/ReportList.h"
#include "ui/Timer.h"

namespace pallix::yrq {

class CMainFrame;

// Dialog units of the view's form in pixels.
inline constexpr double kUnitX = 1.6;
inline constexpr double kUnitY = 1.6;
// The form's font heights in this form's scale.
inline constexpr double kFontScale = 1.2;

class CYRQView : public Form, public MonitorHost {
public:
    CYRQView(CMainFrame& frame, MonitorSetup& setup);
    ~CYRQView() override;

    // Controls of dialog 101.
    Label title{*this};           // 1015
    Label topDate{*this};         // 1021
    Button gradeCharts{*this, u"View Grade Charts"};  // 1030
    Button errorCharts{*this, u"View Error Charts"};  // 1031
    Label gradeLetter{*this};     // 1011
    Label gradeCaption{*this};    // 1016
    Label alertForecast{*this, u"Send Forecast to KP"};   // 1076
    Label alertDayPart{*this, u"Change to Daypart 2"};    // 1077
    GroupBox holdFrame{*this};    // 1018
    GroupBox overCookFrame{*this};  // 1019
    GroupBox delayFrame{*this};   // 1020
    Label holdCaption{*this};     // 1007
    Label overCookCaption{*this};  // 1008
    Label cookOrCaption{*this};   // 1009
    Label discardCaption{*this};  // 1017
    Label holdCount{*this};       // 1004
    Label overCookCount{*this};   // 1005
    Label delayCount{*this};      // 1006
    ReportList holdList{*this};   // 1012
    ReportList overCookList{*this};  // 1013
    ReportList delayList{*this};  // 1014
    CClockCtrl clock{*this};      // 1000
    Button viewToday{*this, u"View Today"};  // 1032
    Label bottomDate{*this};      // 1010

    Timer clockTimer;  // timer 1
    Timer replyTimer;  // timer 2

    CStoreNumberDlg storeNumberDlg;
    CCommSettingsDlg commSettingsDlg;
    CPasswordDlg passwordDlg;
    CErrorChartDlg errorChartDlg;
    CGradeChartDlg gradeChartDlg;
    CEodTaskDlg eodTaskDlg;

    // False when the monitor is not to run (closed, or the store number
    // of the first start could not be saved).
    bool OnInitialUpdate();
    // Takes the proportions of every control from the form as it stands
    // and lays it out once; from then on every size change lays it out.
    void CaptureLayout();
    void OnSize(int cx, int cy);
    bool LayoutReady() const { return layoutReady; }
    // The view's client size when the layout was taken.
    QSize CaptureSize() const { return captureSize_; }
    // Past days: the dates the data file offers, the day chosen from them,
    // the chart windows and the way back to today.
    const std::vector<ChartDate>& BuildChartDates();
    void LoadChartDay(int index);
    void OnViewErrorCharts();  // 1031
    void OnViewGradeCharts();  // 1030
    void OnViewToday();        // 1032
    const ChartDayInput& ChosenDay() const { return chosen_; }
    // Printing: the view as on the screen on one page (57607, 57608), and
    // the window made a square that fills a page (57638, 57639).
    std::filesystem::path PrintView();
    void PreviewView();  // 57609
    void FitPortrait();
    void FitLandscape();
    // The right-button menu at a point of the view.
    void OnRButtonDown(int x, int y);
    const QImage& PrintedImage() const { return printedImage_; }
    // A language item of the Tools menu: behind the password.
    void OnLanguageCommand(unsigned id);
    // After a language change: every text of the form in the new language.
    void RefreshTexts();
    // The control of a form id among the laid-out ones.
    Control* LaidOutControl(int id);
    // The font height a font-styled control was last given (0: none yet).
    int FontHeightOf(int id) const;
    // The face name of the language in use.
    std::u16string FaceName() const;
    // Commands.
    void OnStoreNumber();      // 32794
    void OnCommSettings();     // 32771, Ctrl+Q
    void OnEodTask();          // 32798
    void OnRetry();            // 32790, Ctrl+R
    void OnClearPallix();      // 32799
    void OnBreakReconnect();   // 33787
    void ResendTime();         // 32792, Ctrl+T
    // The window goes.
    void OnDestroy();

    MonitorPoller& Poller() { return poller; }
    const MonitorSetup& Setup() const { return setup; }
    ReportList* ListOf(int id);
    Label* TextControl(int id);

    // MonitorHost.
    bool OpenDevice(int comPort) override;
    void CloseDevice() override;
    void WriteDevice(const std::string& bytes) override;
    void SetClockTimer(bool on) override;
    void SetReplyTimer(bool on) override;
    void ShowStatus(const std::u16string& text) override;
    void ShowNotice(const std::u16string& text) override;
    void SetControlText(int id, const std::u16string& text) override;
    void SetListCell(int list, int row, int column, const std::u16string& text) override;
    bool AskPassword() override;
    void EndProgram() override;
    void SaveLanguage() override;
    void WriteInstanceHandle(const std::string& value) override;

private:
    struct LayoutRatios {
        int id = 0;
        Control* control = nullptr;
        double k = 0.5;
        int d = 1;
        int fontHeight = 0;  // construction height; 0: no font of its own
        bool bold = false;
        double x = 0, y = 0, width = 0, height = 0, font = 0;
        int currentFont = 0;
    };
    void Place(Control& c, int x, int y, int w, int h);
    void FitCaptions();
    // A list keeps this many pixels above its frame's bottom line.
    static constexpr int kFrameInset = 3;
    // The smallest type a period list takes to keep within its frame.
    static constexpr int kSmallestListFont = 7;
    void SetUpLayoutTable();
    void ApplyFont(LayoutRatios& r, int height);
    void SetListLabels(ReportList& list);
    void SetUpList(ReportList& list);
    void WriteLogHeader();
    bool AskFirstStoreNumber();
    void OnPortReadable();

    CMainFrame& frame_;
    MonitorSetup& setup;
    MonitorPoller poller;
    CSerial serial_;
    QPointer<QSocketNotifier> notifier_;
    bool destroyed_ = false;
    std::vector<LayoutRatios> layout_;
    void Fit(bool portrait);
    void CaptureForPrint();
    std::vector<ChartDate> chartDates_;
    QImage printedImage_;
    std::unique_ptr<QObject> mouseFilter_;
    ChartDayInput chosen_;
    bool layoutReady = false;
    QSize captureSize_;
};

}  // namespace pallix::yrq
