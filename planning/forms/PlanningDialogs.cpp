#include "planning/forms/PlanningDialogs.h"

#include "frame/Settings.h"
#include "platform/IniFile.h"

using namespace pallix;

namespace {
void Dialog(Form& form, pallix::Button& close, std::u16string_view caption) {
    form.SetCaption(caption);
    form.SetBorderStyle(BorderStyle::Dialog);
    form.SetClientSize(360, 240);
    close.SetBounds(140, 196, 80, 28);
    close.OnClick = [&form] { form.Close(); };
    form.CenterOnScreen();
}
}  // namespace

TForm11::TForm11() { Dialog(*this, CloseBtn, u"Edit Manager Names"); }

TEdOpenCloseTimes::TEdOpenCloseTimes() { Dialog(*this, CloseBtn, u"Edit Store Hours"); }
