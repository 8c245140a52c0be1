/*
 * Creates the program's forms and connects them, so that the forms reach each other through small
 * adapters and callbacks set here. The constructor makes the forms in a fixed order, running three
 * create handlers and the settings load on the way, and calls Wire last. Wire gives the main
 * window its pages and dialogs, then fills the hooks through which a command in one form acts on
 * another. The adapters and callbacks hold plain references to the forms, so they work only while
 * this object keeps the forms alive.
 */
#include "pcpallix/PCPallixForms.h"

#include <string>
#include <vector>

#include "controller/forms/TCommDiagnostics.h"
#include "controller/forms/TDataTransfer.h"
#include "controller/forms/TKPUpdate.h"
#include "pcpallix/YRQStatusView.h"
#include "forecast/forms/TNewMixSales.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "pcpallix/ProgramSettings.h"
#include "pcpallix/TForm1.h"
#include "pcpallix/TForm7.h"
#include "pcpallix/TForm9.h"
#include "pcpallix/THelpGroupBox.h"
#include "pcpallix/TLP2Address.h"
#include "pcpallix/TNameForecastDlg.h"
#include "pcpallix/TPasswordDlg.h"
#include "pcpallix/TYRQStatusDlg.h"
#include "planning/forms/PlanningDialogs.h"
#include "planning/forms/TForm5.h"
#include "planning/forms/THalfHourSales.h"
#include "planning/forms/TMgrSchedule.h"
#include "planning/forms/TProductMix.h"
#include "ui/Application.h"

namespace pallix {

namespace {

// Making a form does not run its create handler; this does, for the forms that need it during the
// start. A form without a handler is left alone.
void Create(Form& form) {
    if (form.OnCreate) RunHandler(form.OnCreate);
}

}  // namespace

// The Names and Mix page as the main window sees it.
class PCPallixForms::NamesAndMixPage : public MainPage {
public:
    NamesAndMixPage(TNewMixSales& page, TForm1& main) : page_(page), main_(main) {}
    Form& PageForm() override { return page_; }
    // The page's captions and the main window's come from the catalogue
    // whenever the page is shown.
    void FormShow() override {
        // The page comes first, then the main window, so both show the same catalogue.
        page_.FormShow();
        main_.ApplyCatalogueCaptions();
    }
    void WhatDoIDoNow() override { page_.WhatDoIDoNow(); }
    void StoreGridEdits() override { page_.StoreGridEdits(); }
    std::u16string DayPartCaption() const override { return page_.DayPartBtn.Caption(); }
    bool DayPartEnabled() const override { return page_.DayPartBtn.Enabled(); }

private:
    TNewMixSales& page_;
    TForm1& main_;
};

// The Data Transfer page as the main window sees it.
class PCPallixForms::DataTransferPage : public MainPage {
public:
    explicit DataTransferPage(TDataTransfer& page) : page_(page) {}
    Form& PageForm() override { return page_; }
    void FormShow() override { page_.FormShow(); }
    void WhatDoIDoNow() override {
        // Without a showHelp callback the request does nothing; Wire sets it for every page. The
        // lookup reads the current language when a line is asked for, not when the help is opened.
        if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpUpdateKP(line); });
    }

private:
    TDataTransfer& page_;
};

// What the Names and Mix page asks of the main window.
class PCPallixForms::MixHost : public MixPageHost {
public:
    MixHost(TForm1& main, THelpGroupBox& help) : main_(main), help_(help) {}
    void FocusMainWindow() override { main_.SetFocus(); }
    void SelectTabByKey(std::uint16_t key) override { main_.SelectTabByKey(key); }
    void ShowNamesAndMix() override { main_.ShowNamesAndMix(); }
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
        // Set after the page is shown, so that doneText is what the button ends up with.
        help_.HelpBoxDone.SetCaption(doneText);
    }

private:
    TForm1& main_;
    THelpGroupBox& help_;
};

PCPallixForms::PCPallixForms(Application& application) {
    form1 = std::make_unique<TForm1>();
    // The form is made known to the application before its create handler runs, and that handler
    // can already end the program, which is checked before the settings are loaded.
    application.SetMainForm(*form1);
    Create(*form1);
    form7 = std::make_unique<TForm7>();
    form5 = std::make_unique<TForm5>();
    form9 = std::make_unique<TForm9>();
    form11 = std::make_unique<TForm11>();
    halfHourSales = std::make_unique<THalfHourSales>();
    productMix = std::make_unique<TProductMix>();
    dataTransfer = std::make_unique<TDataTransfer>();
    Create(*dataTransfer);
    mgrSchedule = std::make_unique<TMgrSchedule>();
    edOpenCloseTimes = std::make_unique<TEdOpenCloseTimes>();
    newMixSales = std::make_unique<TNewMixSales>();
    // Loading the settings belongs to the page's create handler: a failure
    // is shown and the start goes on (the start-up check decides).
    // A start the main window refused goes no further.
    if (!Application::Terminated()) RunHandler(LoadProgramSettings);
    // Runs even when loading the settings failed or was skipped. The remaining forms are made and
    // wired in that case too, so code after the constructor finds every form in place.
    Create(*newMixSales);
    passwordDlg = std::make_unique<TPasswordDlg>();
    helpGroupBox = std::make_unique<THelpGroupBox>();
    yrqStatusDlg = std::make_unique<TYRQStatusDlg>();
    nameForecastDlg = std::make_unique<TNameForecastDlg>();
    lp2Address = std::make_unique<TLP2Address>();
    hotAirWarmerForm = std::make_unique<THotAirWarmerForm>();
    // Shares the serial connection of the Data Transfer form, which therefore has to be made
    // earlier.
    kpUpdate = std::make_unique<TKPUpdate>(dataTransfer->SerialComm());
    commDiagnostics = std::make_unique<TCommDiagnostics>();
    // Has to stay last: Wire dereferences the forms without checking them.
    Wire();
}

// Defined here, where the adapter classes are complete; a unique_ptr cannot destroy a class it
// knows only by declaration.
PCPallixForms::~PCPallixForms() = default;

void PCPallixForms::Wire() {
    TForm1& main = *form1;
    (hotAirWarmerForm->Celsius ? main.Celsius1 : main.Fahrenheit1).SetChecked(true);
    // The product mix page gets a plain pointer; the dialog stays owned here.
    productMix->SetWarmerDialog(hotAirWarmerForm.get());

    // These two pages are wrapped because showing them or asking for their help takes more than
    // the form does by itself; the other four forms are handed over as pages directly.
    namesAndMixPage_ = std::make_unique<NamesAndMixPage>(*newMixSales, main);
    dataTransferPage_ = std::make_unique<DataTransferPage>(*dataTransfer);
    main.SetPages(*mgrSchedule, *namesAndMixPage_, *halfHourSales, *productMix, *form5, *dataTransferPage_);
    main.SetDialogs(*helpGroupBox, *passwordDlg, *form9);
    // The host is kept in a member because the page receives only a raw pointer to it. The same
    // goes for the status view below.
    mixHost_ = std::make_unique<MixHost>(main, *helpGroupBox);
    newMixSales->SetHost(mixHost_.get());
    statusView_ = std::make_unique<YRQStatusView>(*yrqStatusDlg);
    dataTransfer->SetStatusView(statusView_.get());
    dataTransfer->selectTabByKey = [&main](uint16_t key) { main.SelectTabByKey(key); };
    dataTransfer->setFtpTestInteractive = [&main](bool on) { main.SetFtpTestInteractive(on); };
    dataTransfer->testFTP = [&main] { main.TestFTP(); };
    dataTransfer->ftpRenameFiles = [&main] { main.FTPRenameFiles(); };
    // Help asked for from within the form takes the same path as help asked for by the main
    // window. It captures this object, which therefore must not move or go away while the form is
    // in use.
    dataTransfer->showHelp = [this] { dataTransferPage_->WhatDoIDoNow(); };
    main.SetLabelPrinterView(&dataTransfer->LabelPrinterProgress());
    THelpGroupBox& help = *helpGroupBox;
    // Needs SetPages to have run, since the result of Page is dereferenced unchecked. Each of the
    // six pages gets the same two callbacks: help goes to the one help box, and a key goes to the
    // main window's tab selection.
    for (int tab = 0; tab < 6; ++tab) {
        MainPage& page = *main.Page(tab);
        page.showHelp = [&help](const HelpLookup& lookup) { help.ShowHelpPage(lookup); };
        page.selectTabByKey = [&main](uint16_t key) { main.SelectTabByKey(key); };
    }

    // The names below are references to the forms, and a lambda that captures one refers to the
    // form itself, so the hooks stay valid after this function returns.
    auto& hooks = main.hooks;
    TNewMixSales& newMix = *newMixSales;
    TDataTransfer& transfer = *dataTransfer;
    TEdOpenCloseTimes& storeHours = *edOpenCloseTimes;
    TForm11& names = *form11;
    THotAirWarmerForm& warmer = *hotAirWarmerForm;
    TKPUpdate& update = *kpUpdate;
    TCommDiagnostics& diagnostics = *commDiagnostics;
    hooks.scanForecastFiles = [&main] { main.ScanForecastFiles(); };
    hooks.checkForSpecialDay = [&main] { main.CheckForSpecialDay(); };
    hooks.closeForecastBoxes = [&main] { main.CloseForecastBoxes(); };
    // A language change has to reach two forms: the main window's captions and the texts of the
    // Names and Mix page.
    hooks.applyLanguage = [&main, &newMix] {
        main.ApplyCatalogueCaptions();
        newMix.ApplyLanguage();
    };
    hooks.editIgnoreFile = [&newMix] { newMix.OpenIgnoreEditor(); };
    hooks.getForecast = [&transfer] { transfer.GetKPDataClick(); };
    hooks.fillStoreHoursTimeLists = [&storeHours](bool twelve) { storeHours.FillTimeLists(twelve); };
    hooks.showManagerNames = [&names] {
        names.CenterOnScreen();
        names.ShowModal();
    };
    hooks.showStoreHours = [&storeHours] {
        storeHours.CenterOnScreen();
        storeHours.ShowModal();
    };
    // Opens the same form as the main window's hook, but without centring it first.
    mgrSchedule->showManagerNames = [&names] { names.ShowModal(); };
    storeHours.schedulePage = mgrSchedule.get();
    // Brings the main window's current page back and gives it the focus; before a page has been
    // chosen there is nothing to return to.
    storeHours.returnToPage = [&main] {
        if (main.CurrentPage == nullptr) return;
        main.CurrentPage->Show();
        main.CurrentPage->SetFocus();
    };
    THalfHourSales& halfHour = *halfHourSales;
    TProductMix& mix = *productMix;
    // New store hours are taken up by running the page's show handler again, and only when one of
    // these two pages is the current one.
    storeHours.storeHoursSaved = [&main, &halfHour, &mix] {
        if (main.CurrentPage == &halfHour) halfHour.FormShow();
        if (main.CurrentPage == &mix) mix.FormShow();
    };
    hooks.setCelsius = [&warmer](bool celsius) { warmer.SetCelsius(celsius); };
    hooks.setDeviceIndex = [&update](int device) { update.SetDeviceIndex(device); };
    // Not modal, unlike the manager names and store hours: the main window stays usable. Bringing
    // it to the front also raises a window that was already open behind others.
    hooks.showDeviceUpdate = [&update] {
        update.Show();
        update.BringToFront();
    };
    // The captions are set before the check, so a call with unlocked false still puts them in the
    // current language without opening the window.
    hooks.communicationTest = [&diagnostics](bool unlocked) {
        diagnostics.SetCaption(Msg(392));
        diagnostics.FindCommPort.SetCaption(Msg(393));
        diagnostics.TestComm.SetCaption(Msg(394));
        diagnostics.DoneButton.SetCaption(Msg(395));
        if (!unlocked) return;
        diagnostics.Show();
        diagnostics.BringToFront();
    };
    // Shows the current page again without moving the focus to it, unlike the return from the
    // store hours.
    diagnostics.showCurrentPage = [&main] {
        if (main.CurrentPage != nullptr) main.CurrentPage->Show();
    };
    hooks.workbookChosen = [&transfer](bool chosen) { transfer.WorkbookChosen(chosen); };
}

}  // namespace pallix
