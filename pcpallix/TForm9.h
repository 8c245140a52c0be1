#pragma once
// The POS file folder dialog: browse drives and folders; what is stored is
// always the folder "out" at the root of the chosen drive.

#include <string>

#include "ui/Controls.h"
#include "ui/Form.h"

class TForm9 : public pallix::Form {
public:
    TForm9();

    pallix::Label Label1{*this};
    pallix::ComboBox DriveComboBox1{*this};
    pallix::Label Label2{*this};
    pallix::ListBox DirectoryListBox1{*this};
    pallix::Label Label3{*this};
    pallix::Edit Edit1{*this};
    pallix::Button Button1{*this};
    pallix::Button Button2{*this};

    void FormShow();
    void DriveComboBox1Change();
    void DirectoryListBox1Change();
    void Edit1KeyDown(uint16_t& key);
    void Button2Click();
    void FormClose();
    // Save or Enter in the path edit.
    void SavePosDirectory();

    // The folder last chosen (Windows form, "D:\Data").
    const std::string& CurrentPath() const { return currentPath_; }
    // The drive the folder list shows.
    char ListDrive() const { return listDrive_; }
    // Chooses a drive as the drive picker does.
    void ChooseDrive(char letter);

private:
    void ShowFolder(const std::string& winPath);
    std::string currentPath_;
    std::string listFolder_;
    char listDrive_ = 'C';
};
