#pragma once
// The label printer's address box. Created with the other forms; no
// command shows it and its buttons do nothing.

#include "ui/Controls.h"
#include "ui/Form.h"

class TLP2Address : public pallix::Form {
public:
    TLP2Address();

    pallix::Edit IPAdrEdit{*this};
    pallix::Button IPAddressOK{*this, u"IP Address OK"};
    pallix::Button IPAddressCancel{*this, u"IP Address Cancel"};
};
