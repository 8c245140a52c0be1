#include "pcpallix/THelpGroupBox.h"

#include <vector>

#include "core/LangTrans.h"

using namespace pallix;

THelpGroupBox::THelpGroupBox() {
    SetCaption(u"What Do I Do Now");
    SetColor(QColor(128, 0, 0));
    SetBorderStyle(BorderStyle::Dialog);
    SetStayOnTop(true);
    SetClientSize(420, 300);
    HelpBoxMemo.SetBounds(8, 8, 404, 240);
    HelpBoxMemo.SetReadOnly(true);
    HelpBoxMemo.SetWordWrap(true);
    HelpBoxDone.SetBounds(170, 258, 80, 30);
    HelpBoxDone.SetFontBold(true);
    HelpBoxDone.SetDefault(true);
    HelpBoxDone.OnClick = [this] { HelpBoxDoneClick(); };
    // Escape closes it as Done does, wherever its keyboard is.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_ESCAPE || shift != ssNone) return;
        key = 0;
        HelpBoxDoneClick();
    };
    // Closed by its close box or the window manager: closed as by Done, so
    // no page change brings it back.
    OnClose = [this](CloseAction&) {
        SetHelpOpen(0);
        HelpBoxMemo.SetVerticalScrollBar(false);
    };
    CenterOnScreen();
}

void THelpGroupBox::HelpBoxDoneClick() {
    SetHelpOpen(0);
    HelpBoxMemo.SetVerticalScrollBar(false);
    Hide();
}

void THelpGroupBox::ShowHelpPage(const std::function<std::u16string(uint16_t line)>& page) {
    Show();
    SetCaption(page(0));
    HelpBoxDone.SetCaption(Msg(395));
    // The steps go in at once: the box opens at its first line (lines added
    // one by one would leave it scrolled to the last).
    std::vector<std::u16string> steps;
    for (uint16_t line = 1; line < 1000; ++line) {
        std::u16string text = page(line);
        if (text.empty()) break;
        steps.push_back(std::move(text));
    }
    HelpBoxMemo.Clear();
    HelpBoxMemo.SetLines(steps);
    HelpBoxMemo.SetVerticalScrollBar(true);
    SetHelpOpen(1);
    // The box opened takes the keyboard: Enter or Space is Done.
    SetFocus();
    HelpBoxDone.SetFocus();
}
