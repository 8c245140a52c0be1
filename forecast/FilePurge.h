#pragma once
// Deletes old sales exports of the chain from the XWC input folder and drops
// old dated sections from the labour file LaborCfg.txt. "Old" is older than
// [File Purge] POS Data / Labor days of the program's settings file (default
// 90; a negative value keeps everything). Runs at every start of PCPallix.

#include <cstdint>

namespace pallix {

class FilePurge {
public:
    // A moment on the day-and-fraction time line of local time: whole days
    // since 30 Dec 1899, the fraction being the time of day.
    using Moment = double;

    FilePurge() = default;

    // Rewrites LaborCfg.txt (the program's folder) without the dated
    // sections at or before the cut-off; LaborCfg.bak keeps the old file.
    void PurgeLaborCfg();
    // Deletes "PeriodSales*" and "MenuItemSales*" exports dated before the
    // cut-off; "RawUsage_" exports and other names stay.
    void PurgePosFiles();

    static Moment DaysBefore(Moment m, std::uint32_t days) { return m - static_cast<double>(days); }
    static bool IsBefore(Moment a, Moment b) { return a < b; }
    static bool IsAfter(Moment a, Moment b) { return a > b; }
    // 00:00 of a date; the current local time by the suite's clock.
    static Moment DateMoment(int year, int month, int day);
    static Moment NowMoment();
};

}  // namespace pallix
