#pragma once
// The two chart windows of a past day: the errors (by period, by product
// and a month of history) and the grades (by manager, by quarter hour and
// their distribution).

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "monitor/MonitorCharts.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/RadioButton.h"
#include "ui/ReportList.h"

namespace pallix::yrq {

class CMainFrame;

// What the view hands the chart windows for the chosen day.
struct ChartDayInput {
    LocalTime day;
    HistoryDay history;
    std::filesystem::path dataFile, productsFile, laborFile;
};

class CErrorChartDlg : public Form {
public:
    explicit CErrorChartDlg(CMainFrame& frame);
    void SetInput(const ChartDayInput& input) { input_ = input; }
    void OnInitDialog();
    int DoModal();

    Label title{*this};            // 1010
    Label dayPartCaption{*this};   // 1039
    ReportList dayPartList{*this};  // 1022
    Label productCaption{*this};   // 1040
    ReportList productList{*this};  // 1023
    Label historyCaption{*this};   // 1038
    ReportList historyList{*this};  // 1024
    Button printButton{*this};     // 1036
    // Prints the window (the Print button and the right-button menu).
    std::function<void(Form&)> OnPrint;
    void OnRButtonDown(int x, int y);
    // The picture to print: the window with every list whole, however
    // long, also where the screen shows a part of one.
    QImage PrintPicture();
    // Places the lists at the size of their contents; `whole` as the
    // printout shows them, else kept within the screen (the longest lists
    // scroll).
    void LayOut(bool whole);

private:
    CMainFrame& frame_;
    ChartDayInput input_;
    std::unique_ptr<QObject> mouseFilter_;
};

class CGradeChartDlg : public Form {
public:
    explicit CGradeChartDlg(CMainFrame& frame);
    void SetInput(const ChartDayInput& input) { input_ = input; }
    void OnInitDialog();
    void OnShowMode();
    int DoModal();
    ReportList* QuarterListOf(int id);

    Label title{*this};               // 1010
    Label managerCaption{*this};      // 1042
    ReportList managerList{*this};    // 1050
    Label quarterCaption{*this};      // 1043
    RadioButton showAll{*this, u""};  // 1052
    RadioButton showPoor{*this, u""};  // 1053
    Label distributionCaption{*this};  // 1041
    ReportList distributionList{*this};  // 1028
    std::array<std::unique_ptr<Label>, 6> quarterLabels;
    std::array<std::unique_ptr<ReportList>, 6> quarterLists;  // 1029, 1024, 1030, 1025, 1026, 1027
    Button printButton{*this};        // 1036
    std::function<void(Form&)> OnPrint;
    void OnRButtonDown(int x, int y);
    // Places the controls for the texts of the language in use and the
    // window on the desktop (scrolling where the desktop is smaller).
    void LayOut();

private:
    CMainFrame& frame_;
    ChartDayInput input_;
    std::vector<QuarterList> layout_;
    std::unique_ptr<QObject> mouseFilter_;
};

}  // namespace pallix::yrq
