// A night whose clear is not confirmed holds its records back; then the
// controller's COM port changes (a new setting, the cable moved) and later
// nights run on the other port, then on the first again: the held records
// reach the server once, the collected data file holds them once, and the
// nights' logs say where they went.
#include "EodInstall.h"
#include "tests/controller/SimProcess.h"

#include "wire/ControllerFrame.h"
#include "endofday/EodFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace pallix::eod {
namespace {

using pallix::test::SimProcess;
using test::EodInstall;

std::string Record(int minute, int field2, int event, int field4)
{
    return FormatErrorRecord({minute, field2, event, field4}, Framing::Braces);
}

std::size_t Count(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size())
        ++n;
    return n;
}

// Every copy the server took of files matching `pattern`, one after another.
std::string Sent(const EodInstall& inst, const std::string& pattern)
{
    std::string all;
    for (const std::string& name : FindFiles(inst.Sent(), pattern))
        all += EodInstall::Read(inst.Sent() / name);
    return all;
}

// An uploader that keeps every file it sends, a second copy of a name
// beside the first (as a server that never replaces a file): a record sent
// twice shows twice.
void KeepingUploader(const EodInstall& inst)
{
    const fs::path p = inst.Folder() / "YRQftp";
    std::ofstream(p) << "#!/bin/sh\nmkdir -p sent\nfor f in Data/Inbox/*; do\n  [ -f \"$f\" ] || continue\n"
                        "  n=$(basename \"$f\"); i=0\n  while [ -e \"sent/$n.$i\" ]; do i=$((i+1)); done\n"
                        "  cp \"$f\" \"sent/$n.$i\" && rm -f \"$f\"\ndone\n";
    ::chmod(p.c_str(), 0755);
}

// The notes of records held back, beside the collected data file.
std::vector<std::string> HeldNotes(const EodInstall& inst)
{
    std::vector<std::string> notes;
    for (const auto& entry : fs::directory_iterator(inst.Folder() / "Data"))
        if (entry.path().filename().string().starts_with(".R1234567_Data.yrq.uncleared-"))
            notes.push_back(entry.path().filename().string());
    return notes;
}

TEST(EodPortChange, HeldRecordsFollowTheControllerToAnotherPortAndGoOutOnce)
{
    const struct {
        const char* what;
        std::vector<std::string> fault;  // the first night's clear
        bool cleared;                    // the controller let the records go all the same
    } cases[] = {
        {"the clear carried out, its reply lost", {"--lose-reply", "--fault-command", "37"}, true},
        {"the clear not carried out", {"--silent", "--fault-command", "37"}, false},
    };
    const std::string held = "0650,005,003,001\n0300,012,010,131\n0651,007,001,000\n";
    const std::string heldRecords[] = {Record(650, 5, 3, 1), Record(300, 12, 10, 131), Record(651, 7, 1, 0)};
    const std::string second = "0700,003,002,000\n";
    const std::string third = "0710,004,001,000\n";
    const std::string fourth = "0720,006,003,001\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EodInstall inst;
        KeepingUploader(inst);
        const std::string errors = (inst.Root() / "errors.txt").string();
        auto night = [&](int port, const std::string& buffer, const std::vector<std::string>& fault) {
            inst.PcpIni().WriteString("Communication Port", "Port", std::to_string(port));
            std::ofstream(errors) << buffer;
            std::vector<std::string> args{"--errors", errors};
            args.insert(args.end(), fault.begin(), fault.end());
            SimProcess sim(args, 1, port);
            EXPECT_TRUE(sim.Ready());
            return inst.Run(" /x");
        };

        // The first night, on COM1: the clear is not confirmed.
        EXPECT_EQ(night(1, held, c.fault), 5);
        EXPECT_TRUE(FindFiles(inst.Inbox(), "R1234567_YRQData_*.raw").empty()) << "held back";
        const std::string firstLog = EodInstall::Read(inst.Inbox() / FindFiles(inst.Inbox(), "R1234567_YRQLog_*.raw").at(0));
        EXPECT_NE(firstLog.find("Connection timed out clearing Error Buffer.\n"), std::string::npos) << firstLog;
        EXPECT_NE(firstLog.find("Kitchen Pallix did not confirm clearing its Error Buffer: the 3 records read on COM "
                                "Port 1 are held back in "),
                  std::string::npos)
            << firstLog;

        // The controller is on COM2 now, for two nights; then on COM1 again.
        EXPECT_EQ(night(2, (c.cleared ? "" : held) + second, {}), 0);
        // The first night's records left with the second night's upload.
        for (const std::string& record : heldRecords)
            EXPECT_EQ(Count(Sent(inst, "R1234567_YRQData_*"), record + "\n"), 1u) << record;
        EXPECT_EQ(night(2, third, {}), 0);
        EXPECT_EQ(night(1, fourth, {}), 0);

        EXPECT_TRUE(FindFiles(inst.Inbox(), "*", FindWhat::Both).empty());
        EXPECT_TRUE(HeldNotes(inst).empty());
        const std::string data = Sent(inst, "R1234567_YRQData_*");
        const std::string collected = EodInstall::Read(inst.Folder() / "Data" / "R1234567_Data.yrq");
        for (const std::string& record : heldRecords) {
            EXPECT_EQ(Count(data, record + "\n"), 1u) << record << "\n" << data;
            EXPECT_EQ(Count(collected, record + "\n"), 1u) << record << "\n" << collected;
        }
        for (int minute : {700, 710, 720})
            EXPECT_EQ(Count(data, "{0" + std::to_string(minute) + ","), 1u) << data;

        // The log that went out with the second night says where the first
        // night's records went.
        const std::string log = Sent(inst, "R1234567_YRQLog_*");
        const std::string said =
            c.cleared ? "3 records read on COM Port 1 by an earlier run and held back until Kitchen Pallix confirmed "
                        "clearing them were not read again: they go to the server now, in R1234567_YRQData_"
                      : "3 records read on COM Port 1 by an earlier run and held back until Kitchen Pallix confirmed "
                        "clearing them were read again: they go to the server once, with this run's.\n";
        EXPECT_EQ(Count(log, said), 1u) << log;
    }
}

}  // namespace
}  // namespace pallix::eod
