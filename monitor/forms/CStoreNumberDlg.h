#pragma once
// The store-number dialog: sets YRQ.ini [Settings] XWNum ("R" and seven
// digits). Changing a number that was set before needs the password.

#include <filesystem>
#include <string>

#include "monitor/forms/CPasswordDlg.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Timer.h"

namespace pallix::yrq {

class CStoreNumberDlg : public Form {
public:
    CStoreNumberDlg(std::filesystem::path yrqIni, std::filesystem::path passwordFile);

    Label numberLabel{*this, u"Restaurant Number:"};
    Edit numberEdit{*this};
    Button okButton{*this, u"OK"};
    Button cancelButton{*this, u"Cancel"};
    Timer frontTimer;
    CPasswordDlg password;

    void SetKeepInFront(int keep) { keepInFront = keep; }
    // IDOK or IDCANCEL.
    int DoModal();

    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnFrontTimer();

    const std::u16string& SavedNumber() const { return savedNumber; }
    // The last OK could not write the number (the user was told).
    bool WriteFailed() const { return writeFailed; }

private:
    std::filesystem::path yrqIni_;
    std::u16string number;
    std::u16string savedNumber;
    int keepInFront = 0;
    bool writeFailed = false;
};

}  // namespace pallix::yrq
