/*
 * Turns time texts into minutes and half-hour slots. The readers cut out the hour and minute
 * pieces, by the colon or by fixed positions, and read them with StrictInt; DayHalfMark then looks
 * at the rest. Each reader applies the mark by its own rule, so they are not interchangeable:
 * "12:00 PM" is 720 to ChangeOverMinutes but 1440 to TimeTextToMinutes. Nothing here keeps state
 * between calls.
 */
#include "planning/TimeText.h"

#include "forecast/PlanningServices.h"

#include <climits>

namespace pallix {

namespace {

std::u16string Widen(std::string_view bytes)
{
    // Only digits, blanks, ':' and the am/pm letters matter to the readers;
    // other bytes keep their value and never match.
    std::u16string out;
    out.reserve(bytes.size());
    // Taken as unsigned, since a byte above 127 would turn negative where char is signed and widen
    // to a different value.
    for (unsigned char c : bytes)
        out.push_back(static_cast<char16_t>(c));
    return out;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// Only the first letter decides, so in a label such as "05:00 AM to 05:30 AM" the text after the
// first minutes gives Am and the rest is not looked at.
DayHalf DayHalfMark(std::u16string_view afterMinutes)
{
    std::size_t i = 0;
    while (i < afterMinutes.size() && IsBlank(afterMinutes[i]))
        ++i;
    if (i == afterMinutes.size())
        return DayHalf::None;
    switch (afterMinutes[i]) {
    case u'a':
    case u'A':
        return DayHalf::Am;
    case u'p':
    case u'P':
        return DayHalf::Pm;
    default:
        return DayHalf::None;
    }
}

std::optional<long> StrictInt(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text, blanks alone or a sign alone is not a number. A blank behind the digits fails
    // in the loop below, so callers trim it first where they allow it.
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Checked at each digit so that a long text cannot overflow the sum. One more than INT_MAX
        // passes here because "-2147483648" needs it; the range check after the sign refuses it
        // for a positive number.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return static_cast<long>(value);
}

std::optional<long> StrictInt(std::string_view text) { return StrictInt(Widen(text)); }

std::string FormatMinutes(int minutes, bool twelveHour)
{
    // One formatter for the whole program: the forecast model shows the
    // schedule's change-over time with the same rule.
    return FormatScheduleMinutes(minutes, twelveHour);
}

std::int16_t ParseTime(std::u16string_view text, bool twelveHour)
{
    constexpr std::int16_t kEmptyCell = -100;
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos)
        return kEmptyCell;
    const long hours = StrictInt(text.substr(0, colon)).value_or(0);
    std::size_t stop = colon + 1;
    // Stops at the first character above '9', which is the am/pm letter. In "4:00 pm" the piece is
    // "00 " with its blank, which StrictInt would refuse, so the blank is cut off.
    while (stop < text.size() && text[stop] <= u'9')
        ++stop;
    std::u16string_view minuteText = text.substr(colon + 1, stop - colon - 1);
    while (!minuteText.empty() && IsBlank(minuteText.back()))
        minuteText.remove_suffix(1);
    const std::optional<long> minutes = StrictInt(minuteText);
    if (!minutes)
        return kEmptyCell;
    long value = hours * 60 + *minutes;
    if (twelveHour) {
        // Without an "am" mark a time counts as pm. "4:00pm" is 240 and becomes 960, "12:30am" is
        // 750 and becomes 30, and "12:00am" goes from 720 to 0 and then to 1440.
        if (DayHalfMark(text.substr(stop)) == DayHalf::Am) {
            if (value >= 720)
                value -= 720;
        } else if (value < 720) {
            value += 720;
        }
        if (value == 0)
            value = 1440;
    }
    return static_cast<std::int16_t>(value);
}

std::int16_t ParseTimeA(std::string_view text, bool twelveHour)
{
    return ParseTime(Widen(text), twelveHour);
}

std::optional<int> ChangeOverMinutes(std::u16string_view text)
{
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos)
        return std::nullopt;
    std::optional<long> hour = StrictInt(text.substr(0, colon));
    // Takes two characters whatever they are: "10:5" reads as 605 minutes, but "10:5 AM" gives "5
    // " and so nothing. The mark is looked for right behind the characters taken.
    const std::u16string_view minuteText = text.substr(colon + 1, 2);
    const std::optional<long> minute = StrictInt(minuteText);
    if (!hour || !minute)
        return std::nullopt;
    switch (DayHalfMark(text.substr(colon + 1 + minuteText.size()))) {
    // Hour 12 stays 12 with "pm" and becomes 0 with "am"; without a mark the hour is taken as on
    // the 24-hour clock.
    case DayHalf::Pm:
        if (*hour < 12)
            *hour += 12;
        break;
    case DayHalf::Am:
        if (*hour == 12)
            *hour = 0;
        break;
    case DayHalf::None:
        break;
    }
    const long long m = static_cast<long long>(*hour) * 60 + *minute;
    if (m > INT_MAX / 2 || m < INT_MIN / 2)
        return std::nullopt;
    return static_cast<int>(m);
}

std::optional<int> ChangeOverMinutes(std::string_view text) { return ChangeOverMinutes(Widen(text)); }

std::int16_t ChangeOverSlot(std::u16string_view text)
{
    const std::optional<int> m = ChangeOverMinutes(text);
    if (!m)
        return -1;
    // Slot 0 starts at 05:00, ten half hours after midnight, hence the shift by 48 - 10 = 38.
    // 10:30 is 630 minutes: 21 + 38 = 59, less 48 is slot 11. 04:30 gives 9 + 38 = 47.
    int slot = *m / 30 + 38;
    if (slot >= 48)
        slot -= 48;
    // A time outside the day (hour 30, minute 99) would index past the 48
    // half-hour slots: it counts as not defined.
    if (slot < 0 || slot >= 48)
        return -1;
    return static_cast<std::int16_t>(slot);
}

std::uint16_t TimeTextToMinutes(std::u16string_view text)
{
    const std::optional<long> hours = StrictInt(text.substr(0, 2));
    // substr throws when its start lies past the end, so the length is tested before the minutes
    // and before the mark.
    const std::optional<long> minutes = text.size() > 3 ? StrictInt(text.substr(3, 2)) : std::nullopt;
    long r = (hours && minutes) ? *hours * 60 + *minutes : 0;
    if (text.size() > 5 && DayHalfMark(text.substr(5)) == DayHalf::Pm)
        r += 720;
    return static_cast<std::uint16_t>(r);
}

}  // namespace pallix
