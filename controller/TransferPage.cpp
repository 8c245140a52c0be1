/*
 * Turns catalogue numbers into text through Msg and shows the boxes, either the program's own or
 * the standard one, each call returning the user's answer only where one is asked for.
 */
#include "controller/TransferPage.h"

#include "core/LangTrans.h"
#include "platform/Modal.h"

namespace pallix {

void AppBoxOK(const std::u16string& text, const std::u16string& caption)
{
    ShowAppMessageBox(text, caption, AppButtons::Ok);
}

void CatalogueBox(uint16_t message, uint16_t caption)
{
    AppBoxOK(Msg(message), Msg(caption));
}

bool CatalogueYesNo(uint16_t message, uint16_t caption)
{
    // Any result other than AppYes counts as No.
    return ShowAppMessageBox(Msg(message), Msg(caption), AppButtons::YesNo) == AppYes;
}

void StandardBoxOK(const std::u16string& text, const std::u16string& caption)
{
    ShowMessageBox(text, caption, MB_OK);
}

}  // namespace pallix
