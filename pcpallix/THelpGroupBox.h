#pragma once
// The "What Do I Do Now" box: a small window in front of the main window
// that lists the steps of the page being worked on.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/Controls.h"
#include "ui/Form.h"

class THelpGroupBox : public pallix::Form {
public:
    THelpGroupBox();

    pallix::Memo HelpBoxMemo{*this};
    pallix::Button HelpBoxDone{*this, u"Done"};

    uint8_t SetHelpOpen(uint8_t open) { return open_ = open; }
    uint8_t IsHelpOpen() const { return open_; }
    void HelpBoxDoneClick();

    // Fills and shows the box with a help page (line 0 the title, the steps
    // up to the first empty line) and marks it open.
    void ShowHelpPage(const std::function<std::u16string(uint16_t line)>& page);

private:
    uint8_t open_ = 0;
};
