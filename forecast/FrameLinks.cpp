/*
 * Forwards the forecast code's requests to the main window settings, the message catalogue and the
 * message boxes, and keeps no state of its own. Limits not yet set are replaced by usable values
 * on the way.
 */
#include "forecast/FrameLinks.h"

#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"

namespace pallix::frame_link {

bool TwelveHourClock() { return MainWindowSettings().GetTimeFormat(); }

int SalesDivisor()
{
    // A main window whose currency was never applied holds 0: count as 1.
    const int d = MainWindowSettings().GetSalesDivisor();
    // Never returns 0, so callers can divide by the result.
    return d > 0 ? d : 1;
}

long MaxSalesLevel()
{
    const long m = MainWindowSettings().GetMaxSalesLevel();
    return m > 0 ? m : 9999;
}

// The cast keeps 16 bits, so a number must lie within 0..65535; 65536 would look up message 0.
std::u16string Message(int number) { return Msg(static_cast<uint16_t>(number)); }

void SetCurrentDayPart(const std::u16string& caption) { MainWindowSettings().SetCurrentDayPart(caption); }

void SetLastFileLoaded(const std::string& path) { MainWindowSettings().SetLastFileLoaded(path); }

namespace {
int AskApp(const std::u16string& text, const std::u16string& caption, AppButtons buttons)
{
    ModalRequest r;
    r.kind = ModalKind::AppMessageBox;
    r.text = text;
    r.caption = caption;
    r.buttons = buttons;
    return Modal().Ask(r).code;
}
}  // namespace

void MsgBoxOK(const std::u16string& text, const std::u16string& caption)
{
    AskApp(text, caption, AppButtons::Ok);
}

bool MsgBoxYesNo(const std::u16string& text, const std::u16string& caption)
{
    // Any result other than AppYes counts as No.
    return AskApp(text, caption, AppButtons::YesNo) == AppYes;
}

void StandardBox(const std::u16string& text, const std::u16string& caption, int flags)
{
    // Bypasses AskApp because the flags belong to the standard box, not to AppButtons.
    ShowMessageBox(text, caption, flags);
}

std::u16string Wide(const std::string& ansi) { return ToWide(ansi); }

}  // namespace pallix::frame_link
