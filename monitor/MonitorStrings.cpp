/*
 * Keeps the built-in English texts in constant maps and answers lookups with an empty text, or 0
 * for an accelerator, when the key is unknown. String lookups run through LoadString to the
 * current Resources, which asks its translation library first and falls back on the English table.
 * Message boxes take the text from the caller, and their buttons and default title from the same
 * resources. Texts with numbered inserts are looked up first and filled by FormatMessageText
 * afterwards.
 */
#include "monitor/MonitorStrings.h"

#include <map>

#include "monitor/MonitorLanguage.h"
#include "platform/Modal.h"

namespace pallix::yrq {

// The program's own resources, English. A resource library (see
// MonitorLanguage.h) holds the same identifiers: [Strings] by string id,
// [Menu] by the keys of kMenu, [Accelerators] by command id, [Dialogs] by
// "dialog.control". Translations start from these tables.

namespace {

// Keys are command ids as decimal text, or a plain word for entries without an id, such as File.
// The part after \t is only the shortcut as displayed; the pairing of key and command stands in
// kAccelerators, so change both together, as for Ctrl+P and 57607.
const std::map<std::string, std::u16string> kMenu = {
    {"File", u"&File"},
    {"57607", u"&Print...\tCtrl+P"},
    {"57609", u"Print Pre&view"},
    {"57606", u"P&rint Setup..."},
    {"57665", u"E&xit"},
    {"Edit", u"&Edit"},
    {"32771", u"Communication &Settings\tCtrl+Q"},
    {"32798", u"&End-of-Day Task"},
    {"32794", u"&XW Number"},
    {"View", u"&View"},
    {"Charts", u"&Charts"},
    {"Tools", u"&Tools"},
    {"32797", u"&Language"},
    {"Help", u"&Help"},
    {"57664", u"&About YRQ..."},
};

// Command ids by key.
const std::map<std::string, unsigned> kAccelerators = {
    {"Ctrl+P", 57607}, {"Ctrl+Q", 32771}, {"Ctrl+R", 32790}, {"Ctrl+T", 32792},
};

// Control 0 is the dialog's caption. Control ids repeat between dialogs (1064 is a notice in 132
// and the password label in 149), so the dialog number has to stay in the key. Of two rows with
// the same key the map keeps the first, and a duplicate added lower down is silently ignored.
const std::map<std::string, std::u16string> kDialogs = {
    // 100: About box.
    {"100.0", u"About YRQ"},
    {"100.1", u"OK"},
    {"100.1001", u"YRQ - Kitchen Pallix monitor"},
    // 102: password.
    {"102.0", u"Password Required"},
    {"102.1", u"OK"},
    {"102.2", u"Cancel"},
    {"102.1068", u"Password:"},
    // 132: communication settings (the caption ends with a blank).
    {"132.0", u"Communication Settings "},
    {"132.1", u"OK"},
    {"132.2", u"Cancel"},
    {"132.1049", u"&Com Port"},
    {"132.1063", u"Test"},
    {"132.1064", u"Com Port settings are now controlled through PC Pallix"},
    // 145: restaurant number.
    {"145.0", u"Enter Restaurant Number"},
    {"145.1", u"OK"},
    {"145.2", u"Cancel"},
    {"145.1021", u"Restaurant Number:"},
    // 101: the monitor's form.
    {"101.1021", u"Date"},
    {"101.1030", u"View Grade Charts"},
    {"101.1031", u"View Error Charts"},
    {"101.1032", u"View Today"},
    {"101.1076", u"Send Forecast to KP"},
    {"101.1077", u"Change to Daypart 2"},
    // 149: end-of-day task.
    {"149.0", u"End-of-Day Task Settings"},
    {"149.1", u"OK"},
    {"149.2", u"Cancel"},
    {"149.1060", u"N/A"},
    {"149.1058", u"Broadband"},
    {"149.1059", u"Dialup"},
    {"149.1061", u"Dialup Number:"},
    {"149.1063", u"User Name:"},
    {"149.1064", u"Password:"},
    {"149.1062", u"*Do not change the Dialup Number without being instructed to do so by an QMK Technician."},
    {"149.1075", u"EOD Error Message"},
    {"149.1065", u"Run Time:"},
    {"149.1071", u"Test"},
    {"149.1073", u"View Results"},
    {"149.1074", u"No Task Scheduled!"},
    // 146: grade chart.
    {"146.0", u"Chart"},
    {"146.1036", u"Print"},
    {"146.1041", u"Grade Distribution (%)"},
    {"146.1042", u"Errors by Manager"},
    {"146.1043", u"Grades by 15 Minutes"},
    {"146.1052", u"Show All Grades"},
    {"146.1053", u"Show Only C, D, F Grades"},
    {"146.1029", u"Breakfast"},
    {"146.1024", u"Lunch"},
    {"146.1030", u"Afternoon"},
    {"146.1025", u"Dinner"},
    {"146.1026", u"Evening"},
    {"146.1027", u"Late Night"},
    // 147: error chart.
    {"147.0", u"Chart"},
    {"147.1036", u"Print"},
    {"147.1038", u"Error History"},
    {"147.1039", u"Errors by Daypart"},
    {"147.1040", u"Errors by Product"},
};

}  // namespace

std::u16string EnglishMenuText(const std::string& key)
{
    const auto it = kMenu.find(key);
    return it == kMenu.end() ? std::u16string() : it->second;
}

// Joins the two numbers into the map's key: dialog 102 and control 1 make "102.1", which yields
// "OK".
std::u16string EnglishDialogText(unsigned dialog, unsigned control)
{
    const auto it = kDialogs.find(std::to_string(dialog) + "." + std::to_string(control));
    return it == kDialogs.end() ? std::u16string() : it->second;
}

// Matches the key text exactly, capitals and plus sign included: "Ctrl+Q" gives 32771. As 0 stands
// for no command, no accelerator may use it as its id.
unsigned EnglishAccelerator(const std::string& keyText)
{
    const auto it = kAccelerators.find(keyText);
    return it == kAccelerators.end() ? 0 : it->second;
}

// Resolves the current resources anew on each call, so the answer follows whichever are in use at
// that moment.
std::u16string LoadString(unsigned id)
{
    return Resources::Current().String(id);
}

int ShowMonitorBox(std::u16string_view text, int flags, std::u16string_view caption)
{
    ModalRequest request;
    request.kind = ModalKind::MessageBox;
    request.text = std::u16string(text);
    // An empty caption, the default argument, means the program's title.
    request.caption = caption.empty() ? LoadString(IDS_TITLE) : std::u16string(caption);
    request.flags = flags;
    // The OK and Cancel of the password dialog: every language file has them.
    request.okText = Resources::Current().DialogText(102, 1);
    // Both button texts are filled in whatever the flags ask for, so the flags need no examination
    // here.
    request.cancelText = Resources::Current().DialogText(102, 2);
    return Modal().Ask(request).code;
}

std::u16string Resources::String(unsigned id) const
{
    if (library_) {
        // The fallback works id by id: a library that lacks one string still supplies its others,
        // and only the gap shows in English.
        if (auto text = library_->String(id))
            return *text;
    }
    return EnglishString(id);
}

std::u16string EnglishString(unsigned id)
{
    // Built once, on the first call, and only read afterwards. A new StringId needs a row here
    // too, or its text is empty both in English and as the fallback of a translation. Rows with
    // bare numbers, such as 58039, have no name in StringId.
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
        {IDS_LANG_DEFAULT, u"Default Language\nDefualt"},
        {IDS_LANG_ENGLISH, u"English"},
        {IDS_LANG_SPANISH, u"Espa\u00f1ol\nEspa\u00f1ol"},
        {IDS_LANG_GERMAN, u"Deutsch\nDeutsch"},
        {IDS_LANG_CANADIAN_FRENCH, u"Fran\u00e7aise Canadienne\nFran\u00e7aise Canadienne"},
        {IDS_LANG_DUTCH, u"Nederlands\nNederlands"},
        {IDS_LANG_JAPANESE, u"Japanese\nJapanese"},
        {IDS_FIT_PORTRAIT_PROMPT, u"Size the screen to fit on one page (portrait layout) when printed."},
        {IDS_FIT_LANDSCAPE_PROMPT, u"Size the screen to fit on one page (landscape layout) when printed."},
        {IDS_FIT_LANDSCAPE, u"Landscape: Size Screen to Fit 1 Page"},
        {IDS_FIT_PORTRAIT, u"Portrait: Size Screen to Fit 1 Page"},
        {IDS_PRINT_SCREEN, u"Print the Screen"},
        {IDS_PRODUCT, u"Product"},
        {IDS_VIEW_ERROR_CHARTS, u"View Error Charts"},
        {IDS_VIEW_GRADE_CHARTS, u"View Grade Charts"},
        {IDS_VIEW_TODAY, u"View Today"},
        {IDS_DATE, u"Date"},
        {IDS_COOK_DELAY, u"Cook Delay"},
        {IDS_NO_CHART_DATA, u"No Chart Data Available"},
        {IDS_CLOSED, u"Closed"},
        {58039, u"No task scheduled!"},
        {58040, u"Unknown error querying task scheduler."},
        {58041, u"One or more of the properties that are needed to run this task on a schedule have not been set."},
        {58042, u"Task OK. YRQeod error."},
        {58043, u"Task OK."},
        {58044, u"Task is running. Task may take up to 5 minutes to complete."},
        {58045, u"Task is disabled."},
        {58046, u"Task is not scheduled to run in the future."},
        {58047, u"Testing Task...Task may take up to 5 minutes to complete."},
        {58048, u"See your system administrator for help scheduling a task."},
        {58052, u"Task OK. Error communicating with Kitchen Pallix."},
        {58053, u"Task OK. Error sending files to ftp server. Check internet connection and firewall settings."},
        {IDS_START_TIME, u"Start Time"},
        {IDS_END_TIME, u"End Time"},
        {IDS_MANAGER, u"Manager"},
        {IDS_DAY_MANAGER_KEY, u"Day Manager"},
        {IDS_NIGHT_MANAGER_KEY, u"Night Manager"},
        {IDS_OPEN_KEY, u"Open"},
        {IDS_CLOSE_KEY, u"Close"},
        {IDS_DAY_MANAGER, u"Day Manager"},
        {IDS_NIGHT_MANAGER, u"Night Manager"},
        {IDS_SETTINGS_NOT_SAVED, u"The change could not be saved: a settings file in the YRQ Pallix folder cannot be "
                                 u"written.\nCheck that the disk has free space and that the file is not read-only."},
        {IDS_STORE_NOT_SAVED, u"The restaurant number could not be saved: YRQ.ini cannot be written.\nCheck that the "
                              u"disk has free space and that the file is not read-only, then press OK again, or "
                              u"press Cancel to close YRQ."},
        {IDS_HANDLE_NOT_SAVED, u"YRQ.ini cannot be written: a second start of YRQ will not be refused, and the "
                               u"end-of-day run cannot close YRQ.\nCheck that the disk has free space and that the "
                               u"file is not read-only."},
        {IDS_TASK_WILL_NOT_RUN, u"The end-of-day task will not run. The task scheduler reports:"},
    };
    const auto it = table.find(id);
    return it == table.end() ? std::u16string() : it->second;
}

// Scans once from left to right and copies whatever is not an insert. "Getting Record %1!d! of
// %2!d!." with {3, 12} becomes "Getting Record 3 of 12.". Inserts may repeat or change order,
// which a translation can need.
std::u16string FormatMessageText(std::u16string_view text, const std::vector<long>& numbers)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One digit from 1 to 9 counts, so "%0" and a "%" at the very end are copied as they
        // stand, and "%12" is insert 1 followed by the character 2.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - u'1');
            std::size_t j = i + 2;
            if (j < text.size() && text[j] == u'!') {
                // What stands between the exclamation marks is skipped, not applied: "%1!5d!"
                // prints 7 without padding. If the closing mark is missing, j stays just behind
                // the digit and the rest is kept as ordinary text.
                const std::size_t close = text.find(u'!', j + 1);
                if (close != std::u16string_view::npos)
                    j = close + 1;
            }
            // An insert without a matching number vanishes: with {3} alone the example ends in "3
            // of .".
            if (n < numbers.size()) {
                for (char c : std::to_string(numbers[n]))
                    out += static_cast<char16_t>(c);
            }
            // j is the first character after the insert, and the loop's increment adds the 1 taken
            // off here. For the first insert of the example i is 15 and j is 20, the blank before
            // "of".
            i = j - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace pallix::yrq
