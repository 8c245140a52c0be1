// The main window's forecast commands: the scan of the POS file folder at
// the first paint, the Recall, Remove and Save As boxes with their lists of
// forecast files and folders, and the "Special Days" folder.

#include "pcpallix/TForm1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forecast/ForecastFile.h"
#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/SharedConsts.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "ui/TextFit.h"

using namespace pallix;

namespace {

constexpr int kNamesAndMixTab = 1;
constexpr std::size_t kKeptForecasts = 31;
constexpr std::size_t kMaxFolders = 255;
constexpr std::size_t kMaxListed = 256;
constexpr std::string_view kSpecialDays = "Special Days";
constexpr std::string_view kNewProductsFound = "New Products Found";
constexpr std::string_view kDailyMask =
    "KitchenPallix??????Sun.csv;KitchenPallix??????Mon.csv;KitchenPallix??????Tue.csv;"
    "KitchenPallix??????Wed.csv;KitchenPallix??????Thu.csv;KitchenPallix??????Fri.csv;"
    "KitchenPallix??????Sat.csv";
constexpr std::string_view kSpecialDayMask = "KP*.csv";
constexpr std::string_view kRemoveMask = "*.csv";
constexpr std::u16string_view kSeparator = u"____________________________";  // 28
constexpr std::u16string_view kBack = u"Back";
constexpr std::string_view kDumpFile = "YRQDump.csv";

// Digits only once blanks are taken out, and not empty.
bool IsAllDigits(std::string_view text) {
    bool any = false;
    for (char c : text) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        any = true;
    }
    return any;
}

bool IsValidDate(int year, int month, int day) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "yymmdd" -> yyyymmdd as one number; the two-digit year lies in the hundred
// years that begin 50 years before `currentYear`. Nothing when the six
// characters are no valid date (a pair that is blank or has a blank after
// its digits counts as invalid).
std::optional<int> DateOfName(std::string_view six, int currentYear) {
    int part[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        std::string_view pair = six.substr(static_cast<std::size_t>(i) * 2, 2);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        if (pair.empty()) return std::nullopt;
        for (char c : pair) {
            if (c < '0' || c > '9') return std::nullopt;
            part[i] = part[i] * 10 + (c - '0');
        }
    }
    const int base = currentYear - 50;
    int year = part[0] + base / 100 * 100;
    if (year < base) year += 100;
    if (!IsValidDate(year, part[1], part[2])) return std::nullopt;
    return year * 10000 + part[1] * 100 + part[2];
}

// A name typed for Save As must stay one file name inside its folder.
bool IsSafeFileName(std::string_view name) {
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::vector<std::u16string> TwoDigitItems(int first, int last) {
    std::vector<std::u16string> items;
    for (int n = first; n <= last; ++n)
        items.push_back({static_cast<char16_t>(u'0' + n / 10), static_cast<char16_t>(u'0' + n % 10)});
    return items;
}

}  // namespace

// ---------------------------------------------------------------------------
// Controls

void TForm1::BuildForecastBoxes() {
    // The boxes stand over the tab strip and the pages: they paint their
    // whole face.
    for (GroupBox* box : {&ForecastSelectBox, &DeleteForecastBox, &SaveAsBox}) {
        QWidget* widget = box->Widget();
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
    FileListBox1.SetBounds(8, 18, 186, 196);
    ForecastSelect.SetBounds(8, 222, 88, 26);
    ForecastCancel.SetBounds(106, 222, 88, 26);
    FileListBox2.SetBounds(8, 18, 186, 196);
    DeleteForecastDelete.SetBounds(8, 222, 88, 26);
    DeleteForecastCancel.SetBounds(106, 222, 88, 26);

    SaveAsNameLabel.SetBounds(8, 18, 102, 16);
    SaveAsForecastName.SetBounds(8, 36, 102, 24);
    SaveAsYearLabel.SetBounds(114, 18, 46, 16);
    SaveAsMonthLabel.SetBounds(162, 18, 46, 16);
    SaveAsDayLabel.SetBounds(210, 18, 46, 16);
    YearSelector.SetBounds(114, 36, 46, 24);
    MonthSelector.SetBounds(162, 36, 46, 24);
    DaySelector.SetBounds(210, 36, 46, 24);
    SaveAsSave.SetBounds(8, 76, 100, 26);
    SaveAsCancel.SetBounds(152, 76, 100, 26);
    // The year list runs over the whole two-digit range, so today's year
    // can always be chosen.
    YearSelector.SetItems(TwoDigitItems(0, 99));
    YearSelector.SetText(u"00");
    MonthSelector.SetItems(TwoDigitItems(1, 12));
    MonthSelector.SetText(u"01");
    DaySelector.SetItems(TwoDigitItems(1, 31));

    FileListBox1.OnDblClick = [this] { ForecastSelectDblClk(); };
    ForecastSelect.OnClick = [this] { SelectForcastClick(); };
    ForecastCancel.OnClick = [this] { ForecastCancelClk(); };
    FileListBox2.OnDblClick = [this] { DeleteForcastDblClick(); };
    DeleteForecastDelete.OnClick = [this] { DeleteForcastSelectClick(); };
    DeleteForecastCancel.OnClick = [this] { DeleteForecastCancelClk(); };
    SaveAsSave.OnClick = [this] { SaveAsSaveClk(); };
    SaveAsCancel.OnClick = [this] { SaveAsCancelClk(); };

    // The boxes keep the keyboard while they are open; Escape is their
    // Cancel, and Enter on an entry of a list acts as a double click.
    Control::KeepKeyboardAmong({&FileListBox1, &ForecastSelect, &ForecastCancel}, [this] { ForecastCancelClk(); });
    Control::KeepKeyboardAmong({&FileListBox2, &DeleteForecastDelete, &DeleteForecastCancel},
                               [this] { DeleteForecastCancelClk(); });
    Control::KeepKeyboardAmong({&SaveAsForecastName, &YearSelector, &MonthSelector, &DaySelector, &SaveAsSave,
                                &SaveAsCancel},
                               [this] { SaveAsCancelClk(); });
    FileListBox1.OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_RETURN || shift != ssNone) return;
        key = 0;
        ForecastSelectDblClk();
    };
    FileListBox2.OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_RETURN || shift != ssNone) return;
        key = 0;
        DeleteForcastDblClick();
    };
    // Enter in the name saves, as the Save button does.
    SaveAsForecastName.OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_RETURN || shift != ssNone) return;
        key = 0;
        SaveAsSaveClk();
    };

    ForecastRecall.OnClick = [this] { ForecastRecallClick(); };
    ForecastSaveAs.OnClick = [this] { ForecastSaveAsClick(); };
    ForecastDelete.OnClick = [this] { ForecastDeleteClick(); };
}

bool TForm1::SetForecastCaption(std::string_view name, std::u16string_view text) {
    auto set = [name, text](const auto& controls) {
        for (const auto& [controlName, control] : controls)
            if (controlName == name) {
                control->SetCaption(text);
                return true;
            }
        return false;
    };
    const std::pair<std::string_view, Button*> buttons[] = {
        {"ForecastSelect", &ForecastSelect}, {"ForecastCancel", &ForecastCancel},
        {"DeleteForecastDelete", &DeleteForecastDelete}, {"DeleteForecastCancel", &DeleteForecastCancel},
        {"SaveAsSave", &SaveAsSave}, {"SaveAsCancel", &SaveAsCancel}};
    const std::pair<std::string_view, Label*> labels[] = {{"SaveAsBox.Label1", &SaveAsDayLabel},
                                                          {"SaveAsBox.Label2", &SaveAsNameLabel},
                                                          {"SaveAsBox.Label4", &SaveAsMonthLabel},
                                                          {"SaveAsBox.Label5", &SaveAsYearLabel}};
    return set(buttons) || set(labels);
}

// ---------------------------------------------------------------------------
// The first-paint scan and the Special Days folder

void TForm1::ScanForecastFiles() {
    ForecastModel& model = pallix::Forecast();
    const fs::path folder = model.PosFolder();
    struct Kept {
        std::string name;
        int date;
    };
    std::vector<Kept> kept;  // newest first
    // A forecast that is not kept becomes its backup; a backup of the same
    // name is replaced. When even that fails the forecast stays as it is.
    auto toBackup = [&folder](const std::string& name) {
        MoveFile(folder / name, ForecastBackupPath(folder / name), true);
    };
    const int currentYear = LocalNow().year;
    const std::size_t prefix = ForecastFilePrefix.size();
    for (const std::string& name : FindFiles(folder, std::string(ForecastFilePrefix) + "*.csv", FindWhat::Both)) {
        const std::string six = name.substr(std::min(prefix, name.size()), 6);
        if (!IsAllDigits(six)) {
            if (!NamesEqual(name, SampleForecastFile)) DeleteFile(folder / name);
            continue;
        }
        const std::optional<int> date = DateOfName(six, currentYear);
        if (!date) {
            DeleteFile(folder / name);
            continue;
        }
        auto older = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.date < *date; });
        if (older == kept.end() && kept.size() == kKeptForecasts) {
            toBackup(name);
            continue;
        }
        const auto at = older - kept.begin();
        if (kept.size() == kKeptForecasts) {
            toBackup(kept.back().name);
            kept.pop_back();
        }
        kept.insert(kept.begin() + at, Kept{name, *date});
    }
    if (model.GetPosFilePurge() != 0) model.PurgeOldBackups();
}

void TForm1::CheckForSpecialDay() {
    const fs::path folder = FromAnsiWindowsPath(ReadPosFileDirectory() + "\\" + std::string(kSpecialDays));
    if (!FolderExists(folder)) CreateFolder(folder);  // a failure shows later, when Save As cannot write
}

// ---------------------------------------------------------------------------
// The lists

std::string TForm1::ForecastHomeFolder() const { return ReadPosFileDirectory(); }

std::string TForm1::ForecastListFolder(const ForecastList& list) const {
    return list.sub.empty() ? ForecastHomeFolder() : ForecastHomeFolder() + "\\" + list.sub;
}

void TForm1::ListForecastFolders(const std::string& sub) {
    std::string root = ReadPosFileDirectory();
    if (sub != "out") root += "\\" + sub;
    const fs::path folder = FromAnsiWindowsPath(root);
    ForecastFolders.clear();
    auto add = [this](const std::string& name) {
        if (ForecastFolders.size() < kMaxFolders) ForecastFolders.push_back(Utf8ToAnsi(name));
    };
    for (const std::string& name : FindFiles(folder, "*", FindWhat::Folders)) {
        if (!NamesEqual(name, kNewProductsFound) && !NamesEqual(name, kSpecialDays)) continue;
        add(name);
        // The batch converter keeps one folder per restaurant there.
        if (NamesEqual(name, kNewProductsFound))
            for (const std::string& restaurant : FindFiles(folder / name, "R*", FindWhat::Folders))
                add(name + "\\" + restaurant);
    }
    for (const std::string& name : FindFiles(folder, "R*", FindWhat::Folders)) add(name);
}

void TForm1::FillForecastList(ForecastList& list) {
    std::vector<std::string> names = FindFiles(FromAnsiWindowsPath(ForecastListFolder(list)), list.mask, FindWhat::Files);
    if (names.size() > kMaxListed) names.resize(kMaxListed);
    std::reverse(names.begin(), names.end());  // newest date first
    std::vector<std::u16string> items;
    items.reserve(names.size());
    for (const std::string& name : names) items.push_back(Utf8ToWide(name));
    list.box.SetItems(items);
    list.entries.assign(items.size(), ForecastEntry::File);
}

void TForm1::FillForecastRecallList() {
    recallList_.mask = NamesEqual(recallList_.sub, kSpecialDays) ? std::string(kSpecialDayMask)
                                                                 : std::string(kDailyMask);
    FillForecastList(recallList_);
}

void TForm1::FillForecastRemoveList() {
    removeList_.mask = std::string(kRemoveMask);
    FillForecastList(removeList_);
}

void TForm1::SetForecastListFolder(ForecastList& list, const std::string& sub) {
    list.sub = sub;
    if (&list == &recallList_)
        FillForecastRecallList();
    else
        FillForecastRemoveList();
}

void TForm1::InsertForecastFolders(ForecastList& list) {
    for (const std::string& name : ForecastFolders) {
        list.box.InsertItem(0, ToWide(name));
        list.entries.insert(list.entries.begin(), ForecastEntry::Folder);
    }
}

// ---------------------------------------------------------------------------
// Opening and closing the boxes

void TForm1::OpenForecastList(ForecastList& list, GroupBox& box) {
    if (forecastBoxOpen_ != 0) return;
    ListForecastFolders("out");
    if (pallix::Forecast().GetPosFilePurge() != 0) pallix::Forecast().PurgeOldBackups();
    forecastBoxOpen_ = 1;
    SetForecastListFolder(list, list.sub);
    for (int i = list.box.Count() - 1; i >= 0; --i)
        if (NamesEqual(WideToUtf8(list.box.Item(i)), kDumpFile)) {
            list.box.DeleteItem(i);
            list.entries.erase(list.entries.begin() + i);
        }
    if (!ForecastFolders.empty()) {
        list.box.InsertItem(0, kSeparator);
        list.entries.insert(list.entries.begin(), ForecastEntry::Separator);
        InsertForecastFolders(list);
    }
    OpenBox(box, list.box);
}

void TForm1::ForecastRecallClick() { OpenForecastList(recallList_, ForecastSelectBox); }

void TForm1::ForecastDeleteClick() { OpenForecastList(removeList_, DeleteForecastBox); }

void TForm1::OpenBox(GroupBox& box, Control& first) {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && !box.Widget()->isAncestorOf(focus)) keyboardBeforeBox_ = focus;
    box.Show();
    box.BringToFront();
    SetFocus();
    first.SetFocus();
}

void TForm1::HideBox(GroupBox& box) {
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && box.Widget()->isAncestorOf(focus)) {
        // Back where it was before the box opened, while that one is still
        // on the page shown; else to the page. Before the box hides: hiding
        // it would hand the keyboard on as a Tab does.
        QWidget* before = keyboardBeforeBox_;
        if (before != nullptr && before->isVisible() && before->isEnabled() && CurrentPage != nullptr &&
            CurrentPage->Window()->isAncestorOf(before))
            before->setFocus(Qt::OtherFocusReason);
        else if (CurrentPage != nullptr && CurrentPage->Visible())
            CurrentPage->SetFocus();
    }
    box.Hide();
}

void TForm1::CloseForecastBox(ForecastList* list, GroupBox& box) {
    if (list != nullptr) SetForecastListFolder(*list, {});
    HideBox(box);
    forecastBoxOpen_ = 0;
}

void TForm1::ForecastCancelClk() { CloseForecastBox(&recallList_, ForecastSelectBox); }

void TForm1::DeleteForecastCancelClk() { CloseForecastBox(&removeList_, DeleteForecastBox); }

void TForm1::SaveAsCancelClk() { CloseForecastBox(nullptr, SaveAsBox); }

void TForm1::CloseForecastBoxes() {
    if (forecastBoxOpen_ != 0) return;
    if (pallix::Forecast().GetPosFilePurge() != 0) pallix::Forecast().PurgeOldBackups();
    for (GroupBox* box : {&ForecastSelectBox, &DeleteForecastBox, &SaveAsBox}) box->Hide();
    SetForecastListFolder(recallList_, {});
    SetForecastListFolder(removeList_, {});
    forecastBoxOpen_ = 0;
}

void TForm1::ShowNamesAndMix() {
    if (pages_[kNamesAndMixTab] == nullptr || Page(kNamesAndMixTab)->PageForm().Visible()) return;
    TabControl1.SetTabIndex(kNamesAndMixTab);
    TabControl1Change();
}

// ---------------------------------------------------------------------------
// Choosing an entry

bool TForm1::ChooseForecastEntry(ForecastList& list, ForecastEntry& kind) {
    const int index = list.box.ItemIndex();
    if (index < 0 || index >= static_cast<int>(list.entries.size())) return false;
    kind = list.entries[static_cast<std::size_t>(index)];
    // Folder entries always name sub-folders of the home folder, whichever
    // folder the list shows.
    const std::string folder = kind == ForecastEntry::Folder ? ForecastHomeFolder() : ForecastListFolder(list);
    SelectedForecastPath = folder + "\\" + FromWide(list.box.Item(index));
    return true;
}

bool TForm1::EnterForecastEntry(ForecastList& list, ForecastEntry kind) {
    switch (kind) {
    case ForecastEntry::Separator: return true;
    case ForecastEntry::Folder:
        if (!Gate()) return true;
        SetForecastListFolder(list, FromWide(list.box.Item(list.box.ItemIndex())));
        list.box.InsertItem(0, kBack);
        list.entries.insert(list.entries.begin(), ForecastEntry::Back);
        return true;
    case ForecastEntry::Back:
        if (!Gate()) return true;
        ListForecastFolders("out");
        SetForecastListFolder(list, {});
        InsertForecastFolders(list);
        return true;
    case ForecastEntry::File: break;
    }
    return false;
}

void TForm1::ForecastSelectDblClk() {
    ForecastEntry kind = ForecastEntry::File;
    if (!ChooseForecastEntry(recallList_, kind) || EnterForecastEntry(recallList_, kind)) return;
    const std::string path = SelectedForecastPath;
    SetForecastListFolder(recallList_, {});
    pallix::Forecast().RecallPosFile(FromAnsiWindowsPath(path));
    ShowNamesAndMix();
    CloseForecastBox(&recallList_, ForecastSelectBox);
}

void TForm1::SelectForcastClick() { ForecastSelectDblClk(); }

void TForm1::ConfirmRemoveForecast() {
    if (ShowMessageBox(Msg(410), Msg(411), MB_YESNO) != IDYES) return;
    const std::string path = SelectedForecastPath;
    SetForecastListFolder(removeList_, {});
    if (!DeleteFile(FromAnsiWindowsPath(path)))
        ShowMessageBox(u"The file\n" + ToWide(path) + u"\ncould not be removed.", Msg(411), MB_OK | MB_ICONWARNING);
    CloseForecastBox(&removeList_, DeleteForecastBox);
}

void TForm1::DeleteForcastDblClick() {
    ForecastEntry kind = ForecastEntry::File;
    if (!ChooseForecastEntry(removeList_, kind) || EnterForecastEntry(removeList_, kind)) return;
    ConfirmRemoveForecast();
}

void TForm1::DeleteForcastSelectClick() {
    ForecastEntry kind = ForecastEntry::File;
    if (!ChooseForecastEntry(removeList_, kind)) return;
    switch (kind) {
    case ForecastEntry::Separator: return;
    case ForecastEntry::Folder:
    case ForecastEntry::Back: ShowMessageBox(Msg(408), Msg(409), MB_OK); return;
    case ForecastEntry::File: ConfirmRemoveForecast(); return;
    }
}

// ---------------------------------------------------------------------------
// Save As

void TForm1::ForecastSaveAsClick() {
    if (forecastBoxOpen_ != 0) return;
    forecastBoxOpen_ = 1;
    SaveAsForecastName.SetText(u"KitchenPallix");
    const LocalTime today = LocalNow();
    DaySelector.SetItemIndex(today.day - 1);
    MonthSelector.SetItemIndex(today.month - 1);
    YearSelector.SetItemIndex(today.year % 100);
    // A caption that a language writes longer than its column takes a
    // smaller type, ending before the next column and above its field.
    constexpr int kGap = 4;
    const std::pair<Label*, int> captions[] = {{&SaveAsNameLabel, YearSelector.Left()},
                                               {&SaveAsYearLabel, MonthSelector.Left()},
                                               {&SaveAsMonthLabel, DaySelector.Left()},
                                               {&SaveAsDayLabel, SaveAsBox.Width()}};
    for (const auto& [label, next] : captions)
        FitLabel(*label, next - kGap - label->Left(), SaveAsForecastName.Top() - label->Top());
    OpenBox(SaveAsBox, SaveAsForecastName);
    // The name is selected, so that typing replaces it (it fills the edit's
    // 13 characters); once the keyboard has arrived, which the closing menu
    // may delay.
    SaveAsForecastName.SelectAll();
    QTimer::singleShot(0, SaveAsForecastName.Widget(), [this] {
        if (SaveAsForecastName.Focused()) SaveAsForecastName.SelectAll();
    });
}

void TForm1::SaveAsSaveClk() {
    const std::optional<std::string> name =
        SpecialDayForecastName(FromWide(SaveAsForecastName.Text()), FromWide(YearSelector.Text()),
                               FromWide(MonthSelector.Text()), FromWide(DaySelector.Text()));
    if (!name) {
        ShowMessageBox(Msg(412), Msg(413), MB_OK | MB_ICONWARNING);
        return;
    }
    // The typed texts become one file name in "Special Days": nothing may
    // lead out of that folder or make a name the file system cannot hold.
    const std::string folderPrefix = std::string(kSpecialDays) + "\\";
    if (name->compare(0, folderPrefix.size(), folderPrefix) != 0 || !IsSafeFileName(name->substr(folderPrefix.size()))) {
        // Said in the language shown; the characters that no name may hold
        // (a letter the code page has no byte for arrives as '?') follow.
        ShowMessageBox(Msg(81) + u"\n\\ / : * ? \" < > | ..", Msg(381), MB_OK | MB_ICONWARNING);
        return;
    }
    StoreShownPage();
    pallix::Forecast().WritePosFile(*name);
    CloseForecastBox(nullptr, SaveAsBox);
}
