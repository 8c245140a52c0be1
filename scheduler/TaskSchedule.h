#pragma once
// The daily trigger of a scheduled task: a start time of day in local time,
// and when it next comes round.
//
// Daylight saving: a start time the clock skips (02:30 on the night the
// clocks go forward an hour at 02:00) comes at the first moment after the
// gap (03:00 new time); a start time the clock shows twice (02:30 on the
// night they go back at 03:00) comes the first time only. Either way a task
// comes round once a calendar day.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace pallix {

// "HH:MM" (one or two digits each, 00:00 to 23:59) as minutes after
// midnight; nothing for anything else.
std::optional<int> ParseStartTime(std::string_view text);
// Minutes after midnight as "HH:MM".
std::string StartTimeText(int minuteOfDay);

// The longest a run may go on: "H:MM" or "H:MM:SS" (hours 0 to 23, one or
// two digits), more than nothing and less than a day, so the next day's
// start always finds the run ended. Nothing for anything else.
std::optional<std::chrono::seconds> ParseRunLimit(std::string_view text);
// A run limit as "HH:MM:SS".
std::string RunLimitText(std::chrono::seconds limit);

// The first moment of the calendar day whose local clock reads
// `minuteOfDay` or later.
TimePoint DailyOccurrence(int year, int month, int day, int minuteOfDay);

// The first daily occurrence of `minuteOfDay` strictly after `after`.
TimePoint NextDailyRun(int minuteOfDay, TimePoint after);

}  // namespace pallix
