/*
 * Stands in for the pages of the main window, so that a test can drive a real TForm1 and see what
 * it asked of them. The fixture builds the window in SetUp and hands it the pages and dialogs it
 * owns; a test sets the pages' answers, calls Start, then reads their counters and exitCode_.
 * Questions go to a scripted modal service, where one that was not expected fails the test.
 */
#pragma once
// A main window with its dialogs and six simple pages, answers scripted.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "forecast/ForecastModel.h"
#include "core/MainSettings.h"
#include "core/Settings.h"
#include "planning/forms/MainPages.h"
#include "pcpallix/ProgramSettings.h"
#include "pcpallix/TForm1.h"
#include "pcpallix/TForm7.h"
#include "pcpallix/TForm9.h"
#include "pcpallix/THelpGroupBox.h"
#include "pcpallix/TPasswordDlg.h"
#include "platform/Modal.h"
#include "tests/core/PCPallixTreeTestSupport.h"
#include "ui/Timer.h"

namespace pallix::test {

class TestPage : public Form, public MainPage {
public:
    explicit TestPage(std::u16string_view caption) { SetCaption(caption); }
    Form& PageForm() override { return *this; }
    void StoreGridEdits() override { ++stored; }
    void WhatDoIDoNow() override { ++helped; }
    std::u16string DayPartCaption() const override { return dayPart; }
    bool DayPartEnabled() const override { return dayPartEnabled; }
    int stored = 0;
    int helped = 0;
    std::u16string dayPart = u"Day Part 1";
    bool dayPartEnabled = true;
};

class TestSchedule : public Form, public SchedulePage {
public:
    // Showing the form sets the flag through its own event, and nothing here clears it: WasShown
    // stays true after the page is hidden.
    TestSchedule() { SetCaption(u"Manager's Schedule"); OnShow = [this] { shown = true; }; }
    Form& PageForm() override { return *this; }
    void StoreGridEdits() override { ++stored; }
    bool WasShown() const override { return shown; }
    int16_t ValidateSchedule() override { ++validated; return validation; }
    // A failing save is counted too: with saveFails set, the first call leaves saved at 1 and
    // returns false.
    bool SaveLaborCfg() override { ++saved; return !saveFails; }
    bool shown = false;
    int stored = 0, saved = 0, validated = 0;
    int16_t validation = 0;
    bool saveFails = false;
};

class TestHalfHour : public Form, public HalfHourPage {
public:
    TestHalfHour() { SetCaption(u"Half Hour Sales"); }
    Form& PageForm() override { return *this; }
    void SetLabelLength(uint16_t length) override { labelLength = length; }
    uint16_t labelLength = 0;
};

class TestWarmer : public Form, public WarmerPage {
public:
    TestWarmer() { SetCaption(u"Program PHU"); }
    Form& PageForm() override { return *this; }
    void ClearWarmers() override { Command(); }
    void PasteWarmer() override { Command(); }
    void CopyDayPart2ToDayPart3() override { Command(); }
    // Run by each warmer command (a page that moves the focus, say).
    std::function<void()> onCommand;

private:
    void Command() {
        // Calling an empty std::function throws, so a test that sets no onCommand gets commands
        // that do nothing.
        if (onCommand) onCommand();
    }
};

class MainWindowTest : public PCPallixTreeTest {
protected:
    void SetUp() override {
        PCPallixTreeTest::SetUp();
        // Set before the window is built and undone only after it is gone, so that the window
        // lives wholly under hand-driven timers.
        Timer::SetDrivenByHand(true);
        ResetForecast();
        modal_ = std::make_unique<ScriptedModal>();
        modal_->onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << "unexpected question: " << std::string(r.text.begin(), r.text.end()) << " (" << why << ")";
        };
        main_ = std::make_unique<TForm1>();
        // Records the code and returns, so the test process lives on and the code after the call
        // still runs.
        main_->hooks.terminate = [this](int code) { exitCode_ = code; };
        main_->SetPages(schedule_, names_, halfHour_, productMix_, warmer_, transfer_);
        main_->SetDialogs(help_, password_, folder_);
    }
    void TearDown() override {
        // The window goes first, while the modal service, the pages and the dialogs still exist.
        main_.reset();
        modal_.reset();
        Timer::SetDrivenByHand(false);
        ResetForecast();
        PCPallixTreeTest::TearDown();
    }
    // The program's start: the create handler, the settings, the first paint.
    void Start(bool withPosFolder = true) {
        if (withPosFolder) std::filesystem::create_directories(root_ / "out");
        // As the program: a failing create handler is shown and the start
        // goes on, unless the handler ended the program.
        RunHandler([this] { main_->FormCreate(); });
        // -1 means that terminate was not called. After terminate(0) the code is 0, so no settings
        // are loaded and the window is not shown.
        if (exitCode_ != -1) return;
        RunHandler(LoadProgramSettings);
        main_->Show();
        main_->Paint();
    }

    std::unique_ptr<ScriptedModal> modal_;
    TestSchedule schedule_;
    TestPage names_{u"Names And Mix"};
    TestHalfHour halfHour_;
    TestPage productMix_{u"Product Mix"};
    TestWarmer warmer_;
    TestPage transfer_{u"Data Transfer"};
    THelpGroupBox help_;
    TPasswordDlg password_;
    TForm9 folder_;
    // Declared after the pages and dialogs: members are destroyed in reverse order, so the window
    // goes before them even without TearDown.
    std::unique_ptr<TForm1> main_;
    int exitCode_ = -1;
};

}  // namespace pallix::test
