/*
 * Checks the conversions between clock texts, minutes after midnight and the half-hour slots of a
 * day that starts at 05:00. Most tests walk a table of texts and expected numbers, and formatting
 * and parsing are also tied together by a round trip. The functions do not read noon and midnight
 * alike: "12:00pm" parses to 720, but "12:00 PM" compares as 1440. The tests share no state.
 */
#include "planning/TimeText.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

struct SlotCase {
    const char16_t* text;
    // Holds minutes instead of a slot where the table feeds TimeTextToMinutes.
    int slot;
};

TEST(ChangeOverSlot, MapsTimesToHalfHourSlots)
{
    // Slots count from 05:00, so 10:30 is five and a half hours on, slot 11, and 10:45 falls into
    // the same slot. Times before 05:00 belong to the end of the day: 04:30 is slot 47. A text
    // that is no time gives -1.
    const SlotCase cases[] = {
        {u"10:30 AM", 11}, {u"10:30", 11},   {u"10:45", 11},     {u"05:00", 0},      {u"12:00 AM", 38},
        {u"00:10", 38},    {u"04:30am", 47}, {u"02:00pm", 18},   {u"02:00 PM", 18},  {u"02:00 pm", 18},
        {u"12:30 PM", 15}, {u"12:30 AM", 39}, {u"11:59 PM", 37}, {u"04:00", 46},     {u"10:30AM", 11},
        {u"1030", -1},     {u"10:3x", -1},   {u"ab:30", -1},     {u"", -1},          {u"99:00", -1},
        {u"10:00 Pm", 34}, {u" 9:00", 8},    {u"11:00 AM", 12},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(ChangeOverSlot(c.text), c.slot) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

struct FormatCase {
    int minutes;
    const char* twelve;
    const char* twentyFour;
};

TEST(FormatMinutes, BothClockForms)
{
    const FormatCase cases[] = {
        {0, "12:00am", "00:00"},    {30, "12:30am", "00:30"},  {60, "01:00am", "01:00"},
        {360, "06:00am", "06:00"},  {630, "10:30am", "10:30"}, {720, "12:00pm", "12:00"},
        {1020, "05:00pm", "17:00"}, {1410, "11:30pm", "23:30"}, {1440, "12:00am", "00:00"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatMinutes(c.minutes, true), c.twelve) << c.minutes;
        EXPECT_EQ(FormatMinutes(c.minutes, false), c.twentyFour) << c.minutes;
    }
}

struct ParseCase {
    const char* text;
    bool twelveHour;
    // -100 stands for a text that is not a time, as 0 is a valid result.
    int minutes;
};

TEST(ParseTime, BothClockFormsAndMarks)
{
    const ParseCase cases[] = {
        {"5:30am", true, 330},    {"12:00am", true, 1440}, {"12:30am", true, 30},   {"12:00pm", true, 720},
        {"4:00pm", true, 960},    {"1:00am", true, 60},    {"06:00am", true, 360},  {"05:00pm", true, 1020},
        {"5:30 AM", true, 330},   {"5:30AM", true, 330},   {"02:00 pm", true, 840}, {"10:30 am", true, 630},
        {"16:00", false, 960},    {"4:30", false, 270},    {"0:00", false, 0},      {"0:30", false, 30},
        {"00:00", false, 0},      {"Close", true, -100},   {"5:xx", true, -100},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(ParseTimeA(c.text, c.twelveHour), c.minutes) << c.text;
        const std::string s(c.text);
        EXPECT_EQ(ParseTime(std::u16string(s.begin(), s.end()), c.twelveHour), c.minutes) << c.text;
    }
    // Every formatted time reads back as itself.
    for (int m = 30; m <= 1440; m += 30) {
        // The loop starts at 30 because 0 prints as "12:00am", which reads back as 1440. In the
        // 24-hour form 1440 prints as "00:00" and reads back as 0, hence the remainder below.
        EXPECT_EQ(ParseTimeA(FormatMinutes(m, true), true), m) << m;
        EXPECT_EQ(ParseTimeA(FormatMinutes(m, false), false), m % 1440) << m;
    }
}

TEST(TimeTextToMinutes, LabelsAndChangeOverTextsCompare)
{
    // A label counts by its first time. PM adds twelve hours even to 12, giving 1440, and AM takes
    // none away, so "12:30 AM" is 750. Without a colon only the hour counts: "1030" is 600.
    const SlotCase cases[] = {
        {u"05:00 AM to 05:30 AM", 300}, {u"01:00 PM to 01:30 PM", 780}, {u"13:00 to 13:30", 780},
        {u"10:30 AM", 630},             {u"10:30", 630},                {u"12:00 PM", 1440},
        {u"12:30 AM", 750},             {u"02:00pm", 840},              {u"02:00 PM to 02:30 PM", 840},
        {u"xx:30", 0},                  {u"1030", 600},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(TimeTextToMinutes(c.text), c.slot);
}

TEST(StrictInt, AcceptsLeadingBlanksAndSignOnly)
{
    // The fallback of 99 appears only when parsing fails, so a real -1 cannot be mistaken for a
    // failure.
    EXPECT_EQ(StrictInt(" -1").value_or(99), -1);
    EXPECT_EQ(StrictInt("+360").value_or(99), 360);
    EXPECT_FALSE(StrictInt(""));
    EXPECT_FALSE(StrictInt("360x"));
    // Too large for a 32-bit int: the result is no value, not a wrapped or clipped number.
    EXPECT_FALSE(StrictInt("99999999999"));
}

}  // namespace
}  // namespace pallix
