#pragma once
// The monitor's string table (English, the program's own resources) and
// the message formatting of its texts ("%1!d!" inserts).

#include <string>
#include <vector>

namespace pallix::yrq {

enum StringId : unsigned {
    IDS_SOCKETS_FAILED = 104,
    IDS_CLEAR_PALLIX = 32799,
    IDS_BREAK_RECONNECT = 33787,
    IDS_TITLE = 57344,
    IDS_READY = 57345,
    IDS_COUNTDOWN = 58001,
    IDS_CLOSE = 58002,
    IDS_GETTING_RECORD = 58005,
    IDS_HANDSHAKING = 58006,
    IDS_OPEN = 58009,
    IDS_TIME = 58016,
    IDS_TIMED_OUT = 58017,
    IDS_TIMED_OUT_STOP = 58018,
    IDS_TOTAL = 58019,
    IDS_GRADE = 58025,
    IDS_HOLD_TIME = 58026,
    IDS_OVER_COOK = 58027,
    IDS_COOK_OR = 58028,
    IDS_DISCARD_DELAY = 58029,
    IDS_ERRORS = 58030,
    IDS_PROBLEM_CONNECTING = 58031,
    IDS_RETRIEVING = 58032,
    IDS_CANT_FIND_INI = 58035,
    IDS_ERROR = 58036,
    IDS_DONE = 58037,
    IDS_WRONG_PASSWORD = 58038,
    IDS_LANG_DEFAULT = 35771,
    IDS_LANG_ENGLISH = 35772,
    IDS_LANG_SPANISH = 35773,
    IDS_LANG_GERMAN = 35774,
    IDS_LANG_CANADIAN_FRENCH = 35775,
    IDS_LANG_DUTCH = 35776,
    IDS_LANG_JAPANESE = 35777,
    IDS_FIT_PORTRAIT_PROMPT = 57638,
    IDS_FIT_LANDSCAPE_PROMPT = 57639,
    IDS_FIT_LANDSCAPE = 58007,
    IDS_FIT_PORTRAIT = 58010,
    IDS_PRINT_SCREEN = 58011,
    IDS_PRODUCT = 58012,
    IDS_VIEW_ERROR_CHARTS = 58022,
    IDS_VIEW_GRADE_CHARTS = 58023,
    IDS_VIEW_TODAY = 58024,
    IDS_DATE = 58033,
    IDS_COOK_DELAY = 58034,
    IDS_NO_CHART_DATA = 58050,
    IDS_CLOSED = 58051,
    IDS_START_TIME = 58015,
    IDS_END_TIME = 58003,
    IDS_MANAGER = 58008,
    IDS_DAY_MANAGER_KEY = 57645,
    IDS_NIGHT_MANAGER_KEY = 57646,
    IDS_OPEN_KEY = 57647,
    IDS_CLOSE_KEY = 57648,
    IDS_DAY_MANAGER = 57649,
    IDS_NIGHT_MANAGER = 57650,
    IDS_SETTINGS_NOT_SAVED = 58060,
    IDS_STORE_NOT_SAVED = 58061,
    IDS_HANDLE_NOT_SAVED = 58062,
    IDS_TASK_WILL_NOT_RUN = 58063,
};

// The text of `id` in the resources in use; empty for an unknown id.
std::u16string LoadString(unsigned id);
// The program's own (English) text of `id`.
std::u16string EnglishString(unsigned id);

// A standard message box of the monitor: its title (or `caption`), and its
// buttons in the language in use. Returns the box's answer (IDOK, IDCANCEL,
// ...).
int ShowMonitorBox(std::u16string_view text, int flags, std::u16string_view caption = {});

// Inserts of the form "%n!d!" replaced by the n-th number (1-based).
std::u16string FormatMessageText(std::u16string_view text, const std::vector<long>& numbers);

}  // namespace pallix::yrq
