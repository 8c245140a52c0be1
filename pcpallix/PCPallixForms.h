#pragma once
// The forms of PC Pallix, created once at start in the program's fixed
// order and wired to one another: the main window, its six pages and every
// dialog. The program's entry creates one set and runs the main loop on it;
// nothing else of the program holds the forms.

#include <memory>

#include "planning/forms/MainPages.h"

class TForm1;
class TForm7;
class TForm5;
class TForm9;
class TForm11;
class THalfHourSales;
class TProductMix;
class TDataTransfer;
class TMgrSchedule;
class TEdOpenCloseTimes;
class TPasswordDlg;
class THelpGroupBox;
class TYRQStatusDlg;
class TNameForecastDlg;
class TLP2Address;
class THotAirWarmerForm;
class TKPUpdate;
class TCommDiagnostics;
class YRQStatusView;

namespace pallix {

class Application;
class TNewMixSales;

class PCPallixForms {
public:
    // Creates the forms (the main window becomes the application's main
    // form), reading the settings file on the way.
    explicit PCPallixForms(Application& application);
    ~PCPallixForms();
    PCPallixForms(const PCPallixForms&) = delete;
    PCPallixForms& operator=(const PCPallixForms&) = delete;

    // In the order of their creation.
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm7> form7;
    std::unique_ptr<TForm5> form5;
    std::unique_ptr<TForm9> form9;
    std::unique_ptr<TForm11> form11;
    std::unique_ptr<THalfHourSales> halfHourSales;
    std::unique_ptr<TProductMix> productMix;
    std::unique_ptr<TDataTransfer> dataTransfer;
    std::unique_ptr<TMgrSchedule> mgrSchedule;
    std::unique_ptr<TEdOpenCloseTimes> edOpenCloseTimes;
    std::unique_ptr<TNewMixSales> newMixSales;
    std::unique_ptr<TPasswordDlg> passwordDlg;
    std::unique_ptr<THelpGroupBox> helpGroupBox;
    std::unique_ptr<TYRQStatusDlg> yrqStatusDlg;
    std::unique_ptr<TNameForecastDlg> nameForecastDlg;
    std::unique_ptr<TLP2Address> lp2Address;
    std::unique_ptr<THotAirWarmerForm> hotAirWarmerForm;
    std::unique_ptr<TKPUpdate> kpUpdate;
    std::unique_ptr<TCommDiagnostics> commDiagnostics;

private:
    class NamesAndMixPage;
    class DataTransferPage;
    class MixHost;
    void Wire();

    std::unique_ptr<NamesAndMixPage> namesAndMixPage_;
    std::unique_ptr<DataTransferPage> dataTransferPage_;
    std::unique_ptr<MixHost> mixHost_;
    std::unique_ptr<YRQStatusView> statusView_;
};

}  // namespace pallix
