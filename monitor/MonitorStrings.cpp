#include "monitor/MonitorStrings.h"

#include <map>

namespace pallix::yrq {

std::u16string LoadString(unsigned id)
{
    static const std::map<unsigned, std::u16string> table = {
        {IDS_SOCKETS_FAILED, u"Windows sockets initialization failed."},
        {IDS_CLEAR_PALLIX, u"Clear Pallix"},
        {IDS_BREAK_RECONNECT, u"Break/Reconnect Serial Connection"},
        {IDS_TITLE, u"YRQ"},
        {IDS_READY, u"Ready"},
        {IDS_COUNTDOWN, u"%1!d! seconds until next retrieve."},
        {IDS_CLOSE, u"Close"},
        {IDS_GETTING_RECORD, u"Getting Record %1!d! of %2!d!."},
        {IDS_HANDSHAKING, u"Handshaking"},
        {IDS_OPEN, u"Open"},
        {IDS_TIME, u"Time"},
        {IDS_TIMED_OUT, u"Timed Out Waiting for Response."},
        {IDS_TIMED_OUT_STOP, u"Timed Out. Check Settings and Cables. Then Press Ctrl+R to Retry."},
        {IDS_TOTAL, u"Total"},
        {IDS_GRADE, u"Grade"},
        {IDS_HOLD_TIME, u"Hold Time"},
        {IDS_OVER_COOK, u"Over Cook"},
        {IDS_COOK_OR, u"Cook or"},
        {IDS_DISCARD_DELAY, u"Discard Delay"},
        {IDS_ERRORS, u"Errors"},
        {IDS_PROBLEM_CONNECTING, u"Problem connecting.\nCheck settings and try again."},
        {IDS_RETRIEVING, u"Retrieving Data..."},
        {IDS_CANT_FIND_INI, u"Can't find YRQ.ini.\nPlease call QMK for support"},
        {IDS_ERROR, u"Error!"},
        {IDS_DONE, u"Done!"},
        {IDS_WRONG_PASSWORD, u"Wrong Password!"},
    };
    const auto it = table.find(id);
    return it == table.end() ? std::u16string() : it->second;
}

std::u16string FormatMessageText(std::u16string_view text, const std::vector<long>& numbers)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - u'1');
            std::size_t j = i + 2;
            if (j < text.size() && text[j] == u'!') {
                const std::size_t close = text.find(u'!', j + 1);
                if (close != std::u16string_view::npos)
                    j = close + 1;
            }
            if (n < numbers.size()) {
                for (char c : std::to_string(numbers[n]))
                    out += static_cast<char16_t>(c);
            }
            i = j - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace pallix::yrq
