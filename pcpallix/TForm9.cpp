/*
 * Lets the user look through drives and folders and sets the directory of the forecast's POS
 * files. Showing the form loads the current directory, and picking a drive or a folder updates
 * currentPath_ and the edit box. listDrive_ and listFolder_ hold what the lists show, while
 * currentPath_ holds the choice. Saving builds its folder from listDrive_ alone, as \out on that
 * drive, and stores it only once the user confirms with OK.
 */
#include "pcpallix/TForm9.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/Settings.h"
#include "pcpallix/TForm7.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

using namespace pallix;
namespace fs = std::filesystem;

namespace {

// Gives the upper-case drive letter, so "d:\out" yields 'D'. A path without a leading letter and
// colon, such as an empty one or a network path, counts as drive C.
char DriveOf(const std::string& winPath) {
    if (winPath.size() >= 2 && winPath[1] == ':' && std::isalpha(static_cast<unsigned char>(winPath[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(winPath[0])));
    return 'C';
}

// A letter can have a folder assigned that is not there at the moment, so both are checked. The
// error code turns a failed lookup into false instead of an exception.
bool DriveAccessible(char letter) {
    const auto folder = DriveFolder(letter);
    std::error_code ec;
    return folder && fs::is_directory(*folder, ec);
}

std::u16string DriveItem(char letter) { return std::u16string{static_cast<char16_t>(letter), u':'}; }

}  // namespace

TForm9::TForm9() {
    SetCaption(u"Change Directory");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(360, 330);
    Label1.SetBounds(12, 10, 150, 16);
    DriveComboBox1.SetBounds(12, 28, 150, 24);
    Label2.SetBounds(12, 60, 150, 16);
    DirectoryListBox1.SetBounds(12, 78, 336, 150);
    Label3.SetBounds(12, 236, 336, 16);
    Edit1.SetBounds(12, 254, 336, 24);
    Button1.SetBounds(100, 290, 75, 28);
    Button2.SetBounds(185, 290, 75, 28);
    // The drives are listed once, when the form is built; whether one can be reached is checked
    // when it is picked.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (DriveFolder(letter)) DriveComboBox1.AddItem(DriveItem(letter));
    DriveComboBox1.OnChange = [this] { DriveComboBox1Change(); };
    DirectoryListBox1.OnClick = [this] { DirectoryListBox1Change(); };
    DirectoryListBox1.OnDblClick = [this] { DirectoryListBox1Change(); };
    Edit1.OnKeyDown = [this](uint16_t& key, unsigned) { Edit1KeyDown(key); };
    Button1.OnClick = [this] { SavePosDirectory(); };
    Button2.OnClick = [this] { Button2Click(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this](CloseAction&) { FormClose(); };
    // Escape cancels, as the Cancel button does.
    OnKeyDown = [this](uint16_t& key, unsigned) {
        if (key != VK_ESCAPE) return;
        key = 0;
        Button2Click();
    };
}

// Reloading from the forecast drops any choice left over from an earlier, cancelled showing.
void TForm9::FormShow() {
    currentPath_ = Forecast().GetPosFileDirectory();
    Edit1.SetText(ToWide(currentPath_));
    ShowFolder(currentPath_);
    SetCaption(Msg(206));
    Label1.SetCaption(Msg(202));
    Label2.SetCaption(Msg(203));
    Label3.SetCaption(Msg(204));
    Button1.SetCaption(Msg(205));
    Button2.SetCaption(Msg(175));
    Button1.SetFocus();
}

// Fills both lists for a path but leaves currentPath_ alone, which lets DriveComboBox1Change fall
// back on it.
void TForm9::ShowFolder(const std::string& winPath) {
    listDrive_ = DriveOf(winPath);
    listFolder_ = winPath;
    const auto items = DriveComboBox1.Items();
    const auto it = std::find(items.begin(), items.end(), DriveItem(listDrive_));
    DriveComboBox1.SetItemIndex(it == items.end() ? -1 : static_cast<int>(it - items.begin()));
    DirectoryListBox1.Clear();
    // A folder that cannot be opened gives an empty list, not an exception.
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FromAnsiWindowsPath(winPath), ec))
        if (entry.is_directory(ec)) names.push_back(entry.path().filename().string());
    // Directory iteration has no guaranteed order, hence the sort.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameLess(a, b); });
    for (const auto& name : names) DirectoryListBox1.AddItem(Utf8ToWide(name));
}

void TForm9::ChooseDrive(char letter) {
    const auto items = DriveComboBox1.Items();
    const auto it = std::find(items.begin(), items.end(), DriveItem(letter));
    if (it != items.end()) DriveComboBox1.SetItemIndex(static_cast<int>(it - items.begin()));
    DriveComboBox1Change();
}

void TForm9::DriveComboBox1Change() {
    const std::u16string item = DriveComboBox1.Text();
    const char letter = item.empty() ? 'C' : static_cast<char>(item[0]);
    if (!DriveAccessible(letter)) {
        MsgBoxOK(nullptr, Msg(80), Msg(28));
        // Puts the lists back on the last accepted path, since the combo box already shows the
        // refused drive.
        ShowFolder(currentPath_);
        return;
    }
    const std::string root = std::string(1, letter) + ":\\";
    ShowFolder(root);
    currentPath_ = root;
    Edit1.SetText(ToWide(root));
}

void TForm9::DirectoryListBox1Change() {
    const int index = DirectoryListBox1.ItemIndex();
    if (index < 0) return;
    // Starts from listFolder_, not currentPath_, so a second click replaces the first name instead
    // of being appended to it. With "D:\" listed, "DATA" gives "D:\DATA"; the root's own backslash
    // is not doubled.
    std::string folder = listFolder_;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    folder += FromWide(DirectoryListBox1.Item(index));
    currentPath_ = folder;
    Edit1.SetText(ToWide(folder));
}

void TForm9::Edit1KeyDown(uint16_t& key) {
    if (key == VK_RETURN) SavePosDirectory();
}

void TForm9::SavePosDirectory() {
    const std::string folder = std::string(1, listDrive_) + ":\\out";
    const fs::path out = FromWindowsPath(folder);
    std::error_code ec;
    // The folders are made before the question is asked, so they remain even if the user answers
    // Cancel. The check below decides success, which also accepts folders that already existed.
    fs::create_directories(out / "Special Days", ec);
    if (!fs::is_directory(out / "Special Days", ec)) {
        // A folder that cannot be made is never stored: every later start
        // would end on it.
        MsgBoxOK(nullptr, Msg(84), Msg(27));
        Close();
        return;
    }
    currentPath_ = folder;
    MsgBoxOKCancel(nullptr, Msg(68), Msg(28));
    // The answer is shared by all message boxes, so it must be read before another one opens. Any
    // answer but OK closes the form without storing.
    if (TForm7::GetResult() == AppOk) {
        // Updates the running forecast as well as the settings file.
        Forecast().SetPosFileDirectory(currentPath_);
        DataHubSettings hub;
        hub.posFileDirectory = currentPath_;
        SavePosFileDirectory(SettingsFilePath(), hub);
    }
    Close();
}

void TForm9::Button2Click() { Close(); }

void TForm9::FormClose() {
    std::error_code ec;
    // Returns the process to the program's folder however the form was closed; a failure is
    // ignored.
    fs::current_path(ProgramFolder(), ec);
}
