#pragma once
// The main window of PC Pallix: the menu bar and the tab strip over the
// six pages.

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Menu.h"

class TForm1 : public pallix::Form {
public:
    TForm1();

    pallix::MainMenu MainMenu1{*this};
    pallix::MenuItem File1{MainMenu1, u"&File", "File1"};
    pallix::MenuItem Settings{MainMenu1, u"&Settings", "Settings"};
    pallix::MenuItem Tools1{MainMenu1, u"&Tools", "Tools1"};
    pallix::MenuItem Forecast{MainMenu1, u"Forecast", "Forecast"};
    pallix::MenuItem About1{MainMenu1, u"&Help", "About1"};

    pallix::TabControl TabControl1{*this};
};
