#pragma once
// The monitor's password dialog: guards the store number, the end-of-day
// settings, clearing the controller and a change of language. The
// expected password is the installation's (its hash in the main program's
// defaults file).

#include <filesystem>

#include "ui/Controls.h"
#include "ui/Form.h"

namespace pallix::yrq {

class CPasswordDlg : public Form {
public:
    explicit CPasswordDlg(std::filesystem::path passwordFile);

    Label passwordLabel{*this, u"Password:"};
    Edit passwordEdit{*this};
    Button okButton{*this, u"OK"};
    Button cancelButton{*this, u"Cancel"};

    // IDOK exactly when the right password was entered.
    int DoModal();
    // OK pressed with the text of the field; the field is emptied.
    int OnOK();

private:
    std::filesystem::path passwordFile_;
};

}  // namespace pallix::yrq
