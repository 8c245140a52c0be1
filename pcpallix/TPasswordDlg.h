#pragma once
// The installation password dialog. Commands that change the installation
// pass its gate: while locked the dialog is shown; the command runs only
// once the right password has been given, which holds until the program
// ends.

#include <filesystem>
#include <functional>
#include <string>

#include "ui/Controls.h"
#include "ui/Form.h"

class TPasswordDlg : public pallix::Form {
public:
    TPasswordDlg();

    pallix::Label Label1{*this};
    pallix::Edit Password{*this};
    pallix::Button OKBtn{*this, u"OK"};
    pallix::Button CancelBtn{*this};

    bool IsUnlocked() const { return unlocked_; }
    // Shows the dialog modally (through the program's modal service).
    void Execute();
    // The gate of every guarded command: asks when locked; true when the
    // command may run.
    bool Gate();
    void OKBtnOnClick();

    // Where the installation keeps the password's hash (the defaults file
    // next to the program unless a test sets another).
    void SetPasswordFile(std::filesystem::path file) { passwordFile_ = std::move(file); }

private:
    bool unlocked_ = false;
    std::u16string caption_;
    std::u16string prompt_;
    std::filesystem::path passwordFile_;
};
