// PC Pallix: the manager's desktop program. Creates the program's forms
// once, in their fixed order, wires the pages into the main window and runs
// the main loop.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "controller/forms/TCommDiagnostics.h"
#include "controller/forms/TDataTransfer.h"
#include "controller/forms/TKPUpdate.h"
#include "controller/forms/YRQStatusView.h"
#include "forecast/forms/TNewMixSales.h"
#include "frame/LangTrans.h"
#include "frame/MainSettings.h"
#include "frame/forms/MainPages.h"
#include "frame/forms/ProgramSettings.h"
#include "frame/forms/TForm1.h"
#include "frame/forms/TForm7.h"
#include "frame/forms/TForm9.h"
#include "frame/forms/THelpGroupBox.h"
#include "frame/forms/TLP2Address.h"
#include "frame/forms/TNameForecastDlg.h"
#include "frame/forms/TPasswordDlg.h"
#include "frame/forms/TYRQStatusDlg.h"
#include "languages/LanguageFactory.h"
#include "planning/PlanningLink.h"
#include "planning/forms/PlanningDialogs.h"
#include "planning/forms/TForm5.h"
#include "planning/forms/THalfHourSales.h"
#include "planning/forms/TMgrSchedule.h"
#include "planning/forms/TProductMix.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"
#include "ui/Application.h"
#include "ui/Screenshot.h"

namespace {

using namespace pallix;

// Runs a form's create handler through RunHandler, and does nothing for a form that has none. It
// is a separate step from construction, so RunProgram decides at which point of the start each
// handler runs.
void Create(Form& form) {
    if (form.OnCreate) RunHandler(form.OnCreate);
}

// The Names and Mix page as the main window sees it.
class NamesAndMixPage : public MainPage {
public:
    // Keeps a reference to the page, so the page must outlive this adapter. RunProgram declares
    // the page first, and locals are destroyed in reverse order.
    explicit NamesAndMixPage(TNewMixSales& page) : page_(page) {}
    Form& PageForm() override { return page_; }
    void FormShow() override { page_.FormShow(); }
    void WhatDoIDoNow() override { page_.WhatDoIDoNow(); }
    void StoreGridEdits() override { page_.StoreGridEdits(); }
    std::u16string DayPartCaption() const override { return page_.DayPartBtn.Caption(); }
    bool DayPartEnabled() const override { return page_.DayPartBtn.Enabled(); }

private:
    TNewMixSales& page_;
};

// The Data Transfer page as the main window sees it.
class DataTransferPage : public MainPage {
public:
    explicit DataTransferPage(TDataTransfer& page) : page_(page) {}
    Form& PageForm() override { return page_; }
    void FormShow() override { page_.FormShow(); }
    void WhatDoIDoNow() override {
        // showHelp is filled in by the loop in RunProgram; until then a request for help does
        // nothing. The language is looked up anew for each line asked for, so the text follows the
        // language current at that moment.
        if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpUpdateKP(line); });
    }

private:
    TDataTransfer& page_;
};

// What the Names and Mix page asks of the main window.
class MixHost : public MixPageHost {
public:
    MixHost(TForm1& main, THelpGroupBox& help) : main_(main), help_(help) {}
    void FocusMainWindow() override { main_.SetFocus(); }
    void SelectTabByKey(std::uint16_t key) override { main_.SelectTabByKey(key); }
    void ShowNamesAndMix() override { main_.ShowNamesAndMix(); }
    void SetMainCaption(std::string_view control, std::u16string_view text) override {
        main_.SetMainCaption(control, text);
    }
    std::vector<std::u16string> TabTexts() const override { return main_.TabControl1.Tabs(); }
    void SetTabTexts(const std::vector<std::u16string>& texts) override {
        // The index is read before the texts are replaced and set again afterwards, so the same
        // tab stays selected whatever SetTabs does to the selection.
        const int index = main_.TabControl1.TabIndex();
        main_.TabControl1.SetTabs(texts);
        main_.TabControl1.SetTabIndex(index);
    }
    void SetTabFontPoints(int points) override { main_.TabControl1.SetFontSize(points); }
    void SetIgnoreFileItemsEnabled(bool enabled) override {
        main_.EraseIgnoreFile1.SetEnabled(enabled);
        main_.EditIgnoreFile1.SetEnabled(enabled);
    }
    void ShowHelp(const std::u16string& caption, const std::vector<std::u16string>& lines,
                  const std::u16string& doneText) override {
        help_.ShowHelpPage([&](uint16_t line) -> std::u16string {
            if (line == 0) return caption;
            return line <= lines.size() ? lines[line - 1u] : std::u16string();
        });
        help_.HelpBoxDone.SetCaption(doneText);
    }

private:
    TForm1& main_;
    THelpGroupBox& help_;
};

// The forms and adapters are locals here, and the handlers below hold references to them, so they
// must stay in this scope until Run returns. They are destroyed in reverse order, form1 after all
// the other forms, so its hooks must not be called during that teardown.
int RunProgram(Application& application) {
    application.SetTitle(u"PC Pallix");
    RemoveStaleTemporaryFiles(ProgramFolder());
    InstallLanguages();
    InstallPlanningServices();

    // The program's forms, in their order.
    TForm1 form1;
    application.SetMainForm(form1);
    // This handler runs before the other forms exist and before pages, dialogs and hooks are set,
    // so it cannot count on any of them.
    Create(form1);
    TForm7 form7;
    TForm5 form5;
    TForm9 form9;
    TForm11 form11;
    THalfHourSales halfHourSales;
    TProductMix productMix;
    TDataTransfer dataTransfer;
    // Runs ahead of LoadProgramSettings, unlike the create handler of newMixSales, which comes
    // after it.
    Create(dataTransfer);
    TMgrSchedule mgrSchedule;
    TEdOpenCloseTimes edOpenCloseTimes;
    TNewMixSales newMixSales;
    // Loading the settings belongs to the page's create handler: a failure
    // is shown and the start goes on (the start-up check decides).
    RunHandler(LoadProgramSettings);
    Create(newMixSales);
    TPasswordDlg passwordDlg;
    THelpGroupBox helpGroupBox;
    TYRQStatusDlg yrqStatusDlg;
    TNameForecastDlg nameForecastDlg;
    TLP2Address lp2Address;
    THotAirWarmerForm hotAirWarmerForm;
    // Takes the serial link from dataTransfer, which therefore has to be declared earlier.
    TKPUpdate kpUpdate(dataTransfer.SerialComm());
    TCommDiagnostics commDiagnostics;
    (hotAirWarmerForm.Celsius ? form1.Celsius1 : form1.Fahrenheit1).SetChecked(true);
    productMix.SetWarmerDialog(&hotAirWarmerForm);

    NamesAndMixPage namesAndMixPage(newMixSales);
    DataTransferPage dataTransferPage(dataTransfer);
    // The six pages stand in the order of the tab texts set in TForm1's constructor; changing one
    // order means changing the other. Two pages go in through their adapters.
    form1.SetPages(mgrSchedule, namesAndMixPage, halfHourSales, productMix, form5, dataTransferPage);
    form1.SetDialogs(helpGroupBox, passwordDlg, form9);
    MixHost mixHost(form1, helpGroupBox);
    // The host arrives after the page's create handler has run, so that handler has to manage
    // without it.
    newMixSales.SetHost(&mixHost);
    YRQStatusView statusView(yrqStatusDlg);
    dataTransfer.SetStatusView(&statusView);
    dataTransfer.selectTabByKey = [&form1](uint16_t key) { form1.SelectTabByKey(key); };
    dataTransfer.setFtpTestInteractive = [&form1](bool on) { form1.SetFtpTestInteractive(on); };
    dataTransfer.testFTP = [&form1] { form1.TestFTP(); };
    dataTransfer.ftpRenameFiles = [&form1] { form1.FTPRenameFiles(); };
    // A help request from the form goes to the adapter's WhatDoIDoNow, then through the adapter's
    // own showHelp, set in the loop below, to helpGroupBox.
    dataTransfer.showHelp = [&dataTransferPage] { dataTransferPage.WhatDoIDoNow(); };
    form1.SetLabelPrinterView(&dataTransfer.LabelPrinterProgress());
    // Page(tab) is dereferenced unchecked, so SetPages must come first. Tabs 0 to 5 get the same
    // two handlers.
    for (int tab = 0; tab < 6; ++tab) {
        MainPage& page = *form1.Page(tab);
        page.showHelp = [&helpGroupBox](const HelpLookup& lookup) { helpGroupBox.ShowHelpPage(lookup); };
        page.selectTabByKey = [&form1](uint16_t key) { form1.SelectTabByKey(key); };
    }

    // This has to be a reference: handlers assigned to a copy would never reach form1.
    auto& hooks = form1.hooks;
    hooks.scanForecastFiles = [&form1] { form1.ScanForecastFiles(); };
    hooks.checkForSpecialDay = [&form1] { form1.CheckForSpecialDay(); };
    hooks.closeForecastBoxes = [&form1] { form1.CloseForecastBoxes(); };
    hooks.applyLanguage = [&newMixSales] { newMixSales.ApplyLanguage(); };
    hooks.editIgnoreFile = [&newMixSales] { newMixSales.OpenIgnoreEditor(); };
    hooks.getForecast = [&dataTransfer] { dataTransfer.GetKPDataClick(); };
    hooks.fillStoreHoursTimeLists = [&edOpenCloseTimes](bool twelve) { edOpenCloseTimes.FillTimeLists(twelve); };
    hooks.showManagerNames = [&form11] {
        form11.CenterOnScreen();
        form11.ShowModal();
    };
    hooks.showStoreHours = [&edOpenCloseTimes] {
        edOpenCloseTimes.CenterOnScreen();
        edOpenCloseTimes.ShowModal();
    };
    // Opens the same form11 as the hook above, but without centring it first.
    mgrSchedule.showManagerNames = [&form11] { form11.ShowModal(); };
    edOpenCloseTimes.schedulePage = &mgrSchedule;
    edOpenCloseTimes.returnToPage = [&form1] {
        // CurrentPage may be null, in which case there is no page to go back to.
        if (form1.CurrentPage == nullptr) return;
        form1.CurrentPage->Show();
        form1.CurrentPage->SetFocus();
    };
    // Runs FormShow again for the current page if it is one of these two, so it can take up the
    // saved hours. For another page, or none, nothing happens.
    edOpenCloseTimes.storeHoursSaved = [&form1, &halfHourSales, &productMix] {
        if (form1.CurrentPage == &halfHourSales) halfHourSales.FormShow();
        if (form1.CurrentPage == &productMix) productMix.FormShow();
    };
    hooks.setCelsius = [&hotAirWarmerForm](bool celsius) { hotAirWarmerForm.SetCelsius(celsius); };
    hooks.setDeviceIndex = [&kpUpdate](int device) { kpUpdate.SetDeviceIndex(device); };
    hooks.showDeviceUpdate = [&kpUpdate] {
        kpUpdate.Show();
        kpUpdate.BringToFront();
    };
    hooks.communicationTest = [&commDiagnostics](bool unlocked) {
        // The captions are set at each call, even when unlocked is false; that flag only decides
        // whether the window is shown.
        commDiagnostics.SetCaption(Msg(392));
        commDiagnostics.FindCommPort.SetCaption(Msg(393));
        commDiagnostics.TestComm.SetCaption(Msg(394));
        commDiagnostics.DoneButton.SetCaption(Msg(395));
        if (!unlocked) return;
        commDiagnostics.Show();
        commDiagnostics.BringToFront();
    };
    commDiagnostics.showCurrentPage = [&form1] {
        if (form1.CurrentPage != nullptr) form1.CurrentPage->Show();
    };
    hooks.workbookChosen = [&dataTransfer](bool chosen) { dataTransfer.WorkbookChosen(chosen); };

    // Placed after the wiring, so form1 already has its pages, dialogs and hooks.
    ScreenshotFromEnvironment(form1);
    return application.Run();
}

}  // namespace

int main(int argc, char** argv) {
    pallix::Application application(argc, argv);
    // A failure that ends the start (or the main loop) is shown, and the
    // program ends with exit code 1.
    int code = 1;
    // When a handler below runs, unwinding has already destroyed RunProgram's forms, but
    // application is still alive because it is declared outside the block.
    try {
        code = RunProgram(application);
    } catch (const std::exception& error) {
        pallix::Application::ShowException(error);
    } catch (...) {
        pallix::ShowErrorBox(u"");
    }
    return code;
}
