#include "controller/TransferPage.h"

#include "forecast/FrameLinks.h"
#include "core/LangTrans.h"

namespace pallix {

void AppBoxOK(const std::u16string& text, const std::u16string& caption)
{
    frame_link::MsgBoxOK(text, caption);
}

void CatalogueBox(uint16_t message, uint16_t caption)
{
    AppBoxOK(Msg(message), Msg(caption));
}

bool CatalogueYesNo(uint16_t message, uint16_t caption)
{
    return frame_link::MsgBoxYesNo(Msg(message), Msg(caption));
}

void StandardBoxOK(const std::u16string& text, const std::u16string& caption)
{
    frame_link::StandardBox(text, caption);
}

}  // namespace pallix
