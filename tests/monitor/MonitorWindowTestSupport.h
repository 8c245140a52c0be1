#pragma once
// Set-up shared by the tests of the monitor's windows: a temporary
// installation that is the program's own, scripted boxes, timers fired by
// hand, and time texts in a known form (the C locale's 24-hour clock).

#include "MonitorTestSupport.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "monitor/MonitorLanguage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "ui/Form.h"
#include "ui/Timer.h"

namespace pallix::yrq::test {

class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OverrideProgramPathForTesting(inst_.Folder() / "YRQ");
        ::setenv("PALLIX_WINDIR", (inst_.Root() / "Windows").c_str(), 1);
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.text);
        };
        Timer::SetDrivenByHand(true);
        const char* all = std::getenv("LC_ALL");
        savedLcAll_ = all ? std::optional<std::string>(all) : std::nullopt;
        ::setenv("LC_ALL", "C", 1);
    }
    void TearDown() override
    {
        Resources::Current().UseLibrary(nullptr);
        Form::SetModalRunner(nullptr);
        Timer::SetDrivenByHand(false);
        OverrideProgramPathForTesting({});
        ::unsetenv("PALLIX_WINDIR");
        if (savedLcAll_)
            ::setenv("LC_ALL", savedLcAll_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

    // Runs the window thread's events until `done` or a generous ceiling.
    static bool Until(const std::function<bool()>& done, std::chrono::seconds ceiling = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + ceiling;
        while (!done() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return done();
    }

    TempInstall inst_;
    ScriptedModal modal_;

private:
    std::optional<std::string> savedLcAll_;
};

}  // namespace pallix::yrq::test
