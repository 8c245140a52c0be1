/*
 * Lets a MonitorPoller run without a window or an installed program. A test takes a MonitorSetup
 * from a TempInstall and builds the poller on a TestHost, which records each call it gets and
 * passes the bytes on to a real port if asked to. Pump closes the loop by reading that port and
 * feeding the poller for as long as the host's replyTimer is on. Timers are only flags here, so a
 * test plays each tick or time-out itself.
 */
#pragma once
// Helpers of the monitor's tests: a temporary installation, a host that
// records what the polling shows (optionally on a real port) and a pump
// that hands the controller's replies over until no request waits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "wire/CSerial.h"
#include "monitor/MonitorPolling.h"
#include "monitor/MonitorPort.h"
#include "monitor/MonitorSetup.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace pallix::yrq::test {

namespace fs = std::filesystem;

// root/POSInterface, root/YRQ Pallix with Data/Inbox and Charts, root/Windows.
class TempInstall {
public:
    // Port 1 in the file matches the comPort that Setup fills in.
    TempInstall()
    {
        // mkdtemp writes the final name into its argument, so this must be a local array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/pallix-yrq-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(Pcp());
        fs::create_directories(Folder() / "Data" / "Inbox");
        fs::create_directories(Folder() / "Charts");
        fs::create_directories(root_ / "Windows");
        IniFile(Pcp() / "PCPallix.ini").WriteString("Communication Port", "Port", "1");
    }
    ~TempInstall()
    {
        std::error_code ec;
        // The overload with an error code doesn't throw for a failed removal, which would end the
        // program from a destructor.
        fs::remove_all(root_, ec);
    }
    fs::path Root() const { return root_; }
    fs::path Pcp() const { return root_ / "POSInterface"; }
    fs::path Folder() const { return root_ / "YRQ Pallix"; }
    fs::path Inbox() const { return Folder() / "Data" / "Inbox"; }
    IniFile Yrq() const { return IniFile(Folder() / "YRQ.ini"); }

    // A set-up as LoadSetup forms it, without reading the program's path.
    MonitorSetup Setup(int logLevel, const std::string& store = "R1234567") const
    {
        MonitorSetup s;
        s.paths.folder = Folder();
        s.paths.yrqIni = Folder() / "YRQ.ini";
        s.paths.pcpFolder = Pcp();
        s.paths.pcpIni = Pcp() / "PCPallix.ini";
        s.installDir = Folder();
        s.storeNumber = store;
        s.logLevel = logLevel;
        s.comPort = 1;
        // The store number is part of the log and dump names, so set-ups for different stores in
        // one installation keep separate files.
        s.logPath = Inbox() / (store + "_YRQLog.raw");
        s.dumpPath = Inbox() / (store + "_YRQDump.raw");
        s.liveDataPath = Folder() / "YRQLiveData.raw";
        s.dataPath = Folder() / "Data" / (store + "_Data.yrq");
        s.productsPath = Folder() / "Data" / (store + "_Products.yrq");
        s.pcpIniPath = s.paths.pcpIni;
        return s;
    }

    static std::string Read(const fs::path& p)
    {
        std::string bytes;
        ReadFileBytes(p, bytes);
        return bytes;
    }

private:
    // Owned by this object: a copy would remove the same folder as soon as it goes out of scope.
    fs::path root_;
};

class TestHost : public MonitorHost {
public:
    // Has to be set before the poller starts, because OpenDevice looks at it to choose between the
    // real port and openOk.
    bool useSerial = false;
    bool openOk = true;
    bool open = false;
    int opens = 0;
    std::vector<std::string> written;
    bool replyTimer = false;
    bool clockTimer = true;
    // Statuses and messages keep their whole history, while texts and cells hold just the latest
    // value of each place.
    std::vector<std::u16string> statuses;
    std::vector<std::u16string> messages;
    std::map<int, std::u16string> texts;
    std::map<std::tuple<int, int, int>, std::u16string> cells;
    bool passwordRight = true;
    bool ended = false;
    // Starts out filled, so a test can tell whether the poller has overwritten it.
    std::string handle = "token";
    CSerial serial;

    bool OpenDevice(int com) override
    {
        // Counts attempts, including those that fail.
        ++opens;
        if (useSerial)
            open = serial.Open(com, 19200);
        else
            open = openOk;
        return open;
    }
    void CloseDevice() override
    {
        serial.Close();
        open = false;
    }
    void WriteDevice(const std::string& bytes) override
    {
        // Recorded before the write and whether or not a port is used, one entry per call.
        written.push_back(bytes);
        if (useSerial)
            serial.Write(bytes.data(), static_cast<int>(bytes.size()));
    }
    void SetClockTimer(bool on) override { clockTimer = on; }
    void SetReplyTimer(bool on) override { replyTimer = on; }
    void ShowStatus(const std::u16string& text) override { statuses.push_back(text); }
    void ShowNotice(const std::u16string& text) override { messages.push_back(text); }
    void SetControlText(int id, const std::u16string& text) override { texts[id] = text; }
    void SetListCell(int list, int row, int column, const std::u16string& text) override
    {
        cells[{list, row, column}] = text;
    }
    bool AskPassword() override { return passwordRight; }
    void EndProgram() override { ended = true; }
    // The language the window would hand to the set-up before it is saved.
    MonitorSetup* languageOf = nullptr;
    int language = 0;
    void SaveLanguage() override
    {
        if (languageOf)
            languageOf->language = language;
    }
    void WriteInstanceHandle(const std::string& value) override { handle = value; }

    // An empty result from these readers can mean never set or set to an empty text.
    std::string Status() const { return statuses.empty() ? std::string() : WideToUtf8(statuses.back()); }
    std::string Text(int id) const
    {
        const auto it = texts.find(id);
        return it == texts.end() ? std::string() : WideToUtf8(it->second);
    }
    std::string Cell(int list, int row) const
    {
        const auto it = cells.find({list, row, 1});
        return it == cells.end() ? std::string() : WideToUtf8(it->second);
    }
};

// Hands the replies over while a request waits for one. False when the
// controller stayed silent for 10 s.
inline bool Pump(MonitorPoller& poller, TestHost& host)
{
    // Also ends with true when the port is closed or no reply was awaited to begin with, so
    // callers check the poller's state afterwards. The count keeps an endless exchange from
    // hanging the test.
    for (int i = 0; i < 100000 && host.replyTimer && host.serial.IsOpen(); ++i) {
        if (!host.serial.WaitForBytes(1, std::chrono::steady_clock::now() + std::chrono::seconds(10)))
            return false;
        poller.OnSerialEvent(0x01, ReadPortEvent(host.serial));
    }
    return true;
}

// The date byte of a date record for year and month.
inline int DateByteOf(int year, int month)
{
    // The upper four bits hold the year modulo 16, the lower four the month: 2026 leaves 10, and
    // 10 * 16 + 12 = 172. Years 16 apart give the same byte.
    return ((year % 16) << 4) | month;
}

}  // namespace pallix::yrq::test
