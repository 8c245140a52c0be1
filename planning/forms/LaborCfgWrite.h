#pragma once
// What the schedule's screens do when the labour file could not be written:
// a box names the file, and the previous file and the schedule in memory stay
// as they are.

namespace pallix {

// `written` as the model's writer returned it; shows the box when false.
bool ReportLaborCfgWrite(bool written);

}  // namespace pallix
