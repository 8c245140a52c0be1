#include "planning/forms/PlanningDialogs.h"

#include <QColor>

#include <algorithm>
#include <vector>

#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/Settings.h"
#include "core/SharedConsts.h"
#include "planning/MgrScheduleModel.h"
#include "planning/ProductMixCalc.h"
#include "planning/forms/LaborCfgWrite.h"
#include "planning/forms/TMgrSchedule.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "ui/TextFit.h"

using namespace pallix;

// ---------------------------------------------------------------------------
// Manager names

namespace {
constexpr int kRussian = 8;  // language index
}  // namespace

TForm11::TForm11() {
    SetCaption(u"Edit Manager Names");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(388, 224);
    CheckListBox1.SetBounds(16, 16, 200, 192);
    CheckListBox1.SetTabStop(false);
    Edit1.SetBounds(232, 16, 140, 24);
    Edit1.SetMaxLength(64);
    AddBtn.SetBounds(232, 52, 140, 30);
    DeleteBtn.SetBounds(232, 94, 140, 30);
    ExitBtn.SetBounds(232, 176, 140, 32);
    AddBtn.OnClick = [this] { AddBtnClick(); };
    DeleteBtn.OnClick = [this] { DeleteBtnClick(); };
    ExitBtn.OnClick = [this] { ExitBtnClick(); };
    Edit1.OnKeyDown = [this](uint16_t& key, unsigned shift) { Edit1KeyDown(key, shift); };
    Control::SetTabOrder({&Edit1, &AddBtn, &DeleteBtn, &ExitBtn});
    // Escape empties the edit while it holds a name; otherwise it leaves
    // the dialog as Exit does.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_ESCAPE || shift != ssNone) return;
        key = 0;
        if (!Edit1.Text().empty())
            Edit1.SetText(u"");
        else
            ExitBtnClick();
    };
    OnShow = [this] { FormShow(); };
    CenterOnScreen();
}

void TForm11::FormShow() {
    CheckListBox1.Clear();
    ExitBtn.SetFocus();
    AddBtn.SetCaption(Msg(160));
    // The Russian catalogue keeps this row in English; its "Remove" of the
    // forecast commands says the same in Russian.
    DeleteBtn.SetCaption(Msg(MainWindowSettings().GetLanguageIndex() == kRussian ? 369 : 162));
    ExitBtn.SetCaption(Msg(215));
    SetCaption(Msg(216));
    FillNameList();
    Edit1.SetText(u"");
    Edit1.SetFocus();
}

std::u16string TForm11::CleanName(std::u16string_view typed) {
    std::u16string name;
    for (char16_t c : typed)
        if (c >= u' ' && c != 0x7F && !(c >= 0x80 && c < 0xA0)) name += c;
    const auto first = name.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    const auto last = name.find_last_not_of(u' ');
    return name.substr(first, last - first + 1);
}

int TForm11::FillNameList() {
    CheckListBox1.Clear();
    const MgrScheduleModel& s = Schedule();
    for (int i = 0; i < MgrScheduleModel::kNames; ++i)
        if (!s.GetManagerName(i).empty()) CheckListBox1.AddItem(ToWide(s.GetManagerName(i)));
    return CheckListBox1.Count();
}

void TForm11::AddBtnClick() {
    const int n = CheckListBox1.Count();
    if (n >= MgrScheduleModel::kNames) {
        ShowAppMessageBox(u"Cannot add more names", u"Information", AppButtons::Ok);
    } else {
        const std::u16string name = CleanName(Edit1.Text());
        bool lost = false;
        const std::string stored = FromWide(name, 0, &lost);
        if (lost) {
            // A letter the installation's code page has no byte for would be
            // stored as '?': refused as Forecast Save As refuses such a
            // name, and left in the edit to be mended.
            ShowAppMessageBox(Msg(81), Msg(216), AppButtons::Ok);
            Edit1.SetFocus();
            return;
        }
        if (!name.empty()) Schedule().SetManagerName(n, stored);
    }
    Edit1.SetText(u"");
    FillNameList();
    Edit1.SetFocus();
}

void TForm11::Edit1KeyDown(uint16_t& key, unsigned shift) {
    (void)shift;
    if (key == VK_RETURN) {
        AddBtnClick();
        key = 0;
    } else if (key == VK_ESCAPE) {
        Edit1.SetText(u"");
        key = 0;
    }
}

void TForm11::DeleteBtnClick() {
    MgrScheduleModel& s = Schedule();
    // The lines stand for the filled slots in order; keep the unmarked ones
    // as they are stored (not as the list shows them).
    std::vector<std::string> stored;
    for (int i = 0; i < MgrScheduleModel::kNames; ++i)
        if (!s.GetManagerName(i).empty()) stored.push_back(s.GetManagerName(i));
    std::vector<std::string> kept;
    for (int line = 0; line < CheckListBox1.Count() && line < static_cast<int>(stored.size()); ++line)
        if (!CheckListBox1.Checked(line)) kept.push_back(stored[static_cast<std::size_t>(line)]);
    for (int i = 0; i < MgrScheduleModel::kNames; ++i)
        s.SetManagerName(i, i < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(i)] : std::string());
    CompactManagerNames();
    FillNameList();
    Edit1.SetFocus();
}

void TForm11::CompactManagerNames() {
    MgrScheduleModel& s = Schedule();
    std::vector<std::string> names;
    for (int i = 0; i < MgrScheduleModel::kNames; ++i)
        if (!s.GetManagerName(i).empty()) names.push_back(s.GetManagerName(i));
    for (int i = 0; i < MgrScheduleModel::kNames; ++i)
        s.SetManagerName(i, i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : std::string());
}

void TForm11::ExitBtnClick() {
    ReportLaborCfgWrite(Schedule().SaveManagerNames());
    Close();
}

// ---------------------------------------------------------------------------
// Store hours

namespace {
constexpr int kDesignWidth = 641;
constexpr int kTimeBoxWidth = 75;
constexpr int kClosedTop = 47;  // "Closed", over " all day"
constexpr int kRowY[7] = {272, 80, 112, 144, 176, 208, 240};  // by weekday, Sunday last on the form
constexpr int kCheckY[7] = {276, 87, 116, 149, 181, 212, 245};
constexpr int kUseY[7] = {276, 80, 116, 149, 181, 212, 245};
}  // namespace

ComboBox& TEdOpenCloseTimes::OpenBox(int weekday) {
    ComboBox* boxes[7] = {&SundayOpen, &MondayOpen, &TuesdayOpen, &WednesdayOpen, &ThursdayOpen, &FridayOpen, &SaturdayOpen};
    return *boxes[std::clamp(weekday, 0, 6)];
}
ComboBox& TEdOpenCloseTimes::CloseBox(int weekday) {
    ComboBox* boxes[7] = {&SundayClose, &MondayClose, &TuesdayClose, &WednesdayClose, &ThursdayClose, &FridayClose,
                          &SaturdayClose};
    return *boxes[std::clamp(weekday, 0, 6)];
}
ComboBox& TEdOpenCloseTimes::DPTimeBox(int weekday) {
    ComboBox* boxes[7] = {&SunDPTime, &MonDPTime, &TueDPTime, &WedDPTime, &ThuDPTime, &FriDPTime, &SatDPTime};
    return *boxes[std::clamp(weekday, 0, 6)];
}
CheckBox& TEdOpenCloseTimes::ClosedBox(int weekday) {
    CheckBox* boxes[7] = {&CheckBox7, &CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6};
    return *boxes[std::clamp(weekday, 0, 6)];
}
CheckBox& TEdOpenCloseTimes::UseBox(int weekday) {
    CheckBox* boxes[7] = {&SunDPSelect, &MonDPSelect, &TueDPSelect, &WedDPSelect, &ThuDPSelect, &FriDPSelect, &SatDPSelect};
    return *boxes[std::clamp(weekday, 0, 6)];
}

TEdOpenCloseTimes::TEdOpenCloseTimes() {
    SetCaption(u"Edit Store Hours");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(kDesignWidth, 387);
    SetFont({.name = u"MS Sans Serif", .points = 0, .pixels = 11, .bold = false});
    auto heading = [](Label& label, int x, int y, int pixels) {
        label.SetFont({.name = {}, .points = 0, .pixels = pixels, .bold = true});
        label.SetLeft(x);
        label.SetTop(y);
    };
    heading(Label1, 48, 19, 19);
    heading(Label19, 231, 19, 19);
    heading(Label11, 458, 19, 19);
    heading(Label21, 364, kClosedTop, 15);
    heading(Label22, 364, 62, 15);
    heading(Label2, 180, 56, 15);
    heading(Label3, 280, 56, 15);
    heading(Label20, 478, 56, 15);
    Label* dayLabels[7] = {&Label10, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9};
    Label* useLabels[7] = {&Label18, &Label12, &Label13, &Label14, &Label15, &Label16, &Label17};
    for (int wd = 0; wd < 7; ++wd) {
        const auto i = static_cast<std::size_t>(wd);
        dayLabels[i]->SetFont({.name = {}, .points = 0, .pixels = 19, .bold = false});
        dayLabels[i]->SetLeft(48);
        dayLabels[i]->SetTop(kRowY[i]);
        OpenBox(wd).SetBounds(168, kRowY[i], kTimeBoxWidth, 23);
        CloseBox(wd).SetBounds(264, kRowY[i], kTimeBoxWidth, 23);
        ClosedBox(wd).SetBounds(377, kCheckY[i], 24, 17);
        DPTimeBox(wd).SetBounds(462, kRowY[i], kTimeBoxWidth, 23);
        UseBox(wd).SetBounds(545, kUseY[i], 17, 17);
        useLabels[i]->SetLeft(568);
        useLabels[i]->SetTop(kRowY[i]);
        for (ComboBox* box : {&OpenBox(wd), &CloseBox(wd), &DPTimeBox(wd)}) box->Tag = wd;
        ClosedBox(wd).Tag = wd;
        UseBox(wd).Tag = wd;
        ComboBox& open = OpenBox(wd);
        ComboBox& close = CloseBox(wd);
        ComboBox& dp = DPTimeBox(wd);
        CheckBox& closed = ClosedBox(wd);
        CheckBox& use = UseBox(wd);
        open.OnSelect = [this, &open] { OpenTimeClick(open); };
        close.OnSelect = [this, &close] { CloseTimeClick(close); };
        dp.OnSelect = [this, &dp] { DPTimeClick(dp); };
        // Typed text that was not chosen from the list goes on leaving.
        open.OnExit = [this, &open] { OpenTimeExit(open); };
        close.OnExit = [this, &close] { CloseTimeExit(close); };
        dp.OnExit = [this, &dp] { DPTimeExit(dp); };
        closed.OnClick = [this, &closed] { OnClicked(closed); };
        use.OnClick = [this, &use] { DPChkClick(use); };
    }
    for (Button* b : {&Exit, &Save}) b->SetFont({.name = {}, .points = 0, .pixels = 16, .bold = true});
    Exit.SetBounds(80, 328, 89, 41);
    Save.SetBounds(462, 328, 89, 41);
    Exit.OnClick = [this] { ExitClick(); };
    Save.OnClick = [this] { SaveClick(); };
    OnShow = [this] { FormShow(); };
    // Escape leaves as Exit does: nothing is kept.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_ESCAPE || shift != ssNone) return;
        key = 0;
        ExitClick();
    };
    FillTimeLists(MainWindowSettings().GetTimeFormat());
    CenterOnScreen();
}

// The captions and time boxes as a language needs them, keeping the
// designed places: a time box shows its longest time whole; a caption ends
// before the next column (taking a smaller type where it would not); the
// dialog widens for the "Use" column and the day-part heading at its right.
void TEdOpenCloseTimes::FitCaptions() {
    constexpr int kGap = 4;
    constexpr int kMargin = 12;  // the dialog's edge to any caption
    for (int wd = 0; wd < 7; ++wd)
        for (ComboBox* box : {&OpenBox(wd), &CloseBox(wd), &DPTimeBox(wd)}) box->SetWidth(std::max(kTimeBoxWidth, box->WidthForItems()));

    // The three column headings stand on one line in their own type: a
    // heading longer than its place first takes the room left of it (as far
    // as the dialog's margin or the heading before), then moves the next
    // one to the right; the dialog widens for the last.
    constexpr int kHeadingGap = 12;
    int from = kMargin;
    Label* headings[3] = {&Label1, &Label19, &Label11};
    for (std::size_t i = 0; i < 3; ++i) {
        Label& heading = *headings[i];
        FitLabel(heading, 0);
        int left = std::max(heading.Left(), from);
        if (i + 1 < 3 && left + heading.Width() + kHeadingGap > headings[i + 1]->Left())
            left = std::max(from, headings[i + 1]->Left() - kHeadingGap - heading.Width());
        heading.SetLeft(left);
        from = left + heading.Width() + kHeadingGap;
    }

    FitLabel(Label2, Label3.Left() - kGap - Label2.Left());
    FitLabel(Label3, Label21.Left() - kGap - Label3.Left());
    // "Closed" stands over " all day", in the column of the closed boxes;
    // a script with taller lines lifts it so that the two lines do not meet.
    // Both end before the day-part column (its boxes and its "Time").
    const int closedEnd = std::min(DPTimeBox(1).Left(), Label20.Left()) - kGap;
    Label21.SetTop(kClosedTop);
    FitLabel(Label21, closedEnd - Label21.Left(), Label22.Top() + Label22.Height() - Label21.Top());
    FitLabel(Label22, closedEnd - Label22.Left());
    if (Label22.Caption().find_first_not_of(u' ') != std::u16string::npos)
        Label21.SetTop(std::min(kClosedTop, Label22.Top() - Label21.Height()));
    Label* dayLabels[7] = {&Label10, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9};
    for (Label* day : dayLabels) FitLabel(*day, OpenBox(1).Left() - kGap - day->Left());
    ShowInOneType({&Label10, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9});  // the column of days in one type

    int right = kDesignWidth;
    for (Label* label : {&Label11, &Label20, &Label12, &Label13, &Label14, &Label15, &Label16, &Label17, &Label18})
        right = std::max(right, label->Left() + label->Width() + kMargin);
    SetClientSize(right, ClientHeight());
}

void TEdOpenCloseTimes::FillTimeLists(bool twelveHour) {
    twelveHour_ = twelveHour;
    std::vector<std::u16string> list;
    for (int i = 0; i < 48; ++i)
        list.emplace_back(twelveHour ? OpenCloseTimes12[static_cast<std::size_t>(i)]
                                     : OpenCloseTimes24[static_cast<std::size_t>(i)]);
    for (int wd = 0; wd < 7; ++wd)
        for (ComboBox* box : {&OpenBox(wd), &CloseBox(wd), &DPTimeBox(wd)}) box->SetItems(list);
}

void TEdOpenCloseTimes::FormShow() {
    FillTimeLists(MainWindowSettings().GetTimeFormat());
    SetCaption(Msg(217));
    Label1.SetCaption(Msg(218));
    Label2.SetCaption(Msg(219));
    Label3.SetCaption(Msg(220));
    Label* dayLabels[7] = {&Label10, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9};
    for (int wd = 0; wd < 7; ++wd)
        dayLabels[static_cast<std::size_t>(wd)]->SetCaption(CurrentLang().DayName(static_cast<uint16_t>(wd)));
    Exit.SetCaption(Msg(215));
    Save.SetCaption(Msg(205));
    Label11.SetCaption(Msg(387));
    Label19.SetCaption(Msg(388));
    Label20.SetCaption(Msg(389));
    Label21.SetCaption(Msg(396));
    Label22.SetCaption(Msg(397));
    for (Label* use : {&Label12, &Label13, &Label14, &Label15, &Label16, &Label17, &Label18}) use->SetCaption(Msg(398));

    Label1.SetLeft(48);
    Label19.SetLeft(231);
    Label11.SetLeft(458);
    Label2.SetLeft(172);
    Label3.SetLeft(265);
    switch (MainWindowSettings().GetLanguageIndex()) {
    case 1: Label1.SetLeft(34); break;
    case 2:
        Label1.SetLeft(34);
        Label2.SetLeft(140);
        Label3.SetLeft(260);
        break;
    case 3:
        Label1.SetLeft(34);
        Label19.SetLeft(160);
        break;
    case 8:
    case 14:
        Label2.SetLeft(160);
        Label3.SetLeft(265);
        break;
    case 9:
        Label2.SetLeft(160);
        Label3.SetLeft(270);
        break;
    case 12:
        Label11.SetLeft(395);
        Label2.SetLeft(170);
        Label3.SetLeft(265);
        break;
    default: break;
    }

    FitCaptions();

    const MgrScheduleModel& s = Schedule();
    for (int wd = 0; wd < 7; ++wd) {
        const StoreHoursDay& h = s.StoreHours[static_cast<std::size_t>(wd)];
        Hours[static_cast<std::size_t>(wd)] = {h.OpenTime, h.CloseTime, h.DPChangeTime, h.DPChangeChecked, h.StoreClosed};
    }
    auto text = [](int minutes) { return ToWide(MgrScheduleModel::FormatMinutes(minutes)); };
    for (int wd = 0; wd < 7; ++wd) OpenBox(wd).SetText(text(Hours[static_cast<std::size_t>(wd)].OpenTime));
    for (int wd = 0; wd < 7; ++wd) {
        const DayHours& h = Hours[static_cast<std::size_t>(wd)];
        CloseBox(wd).SetText(text(h.CloseTime));
        const bool closed = h.StoreClosed == 1;
        ClosedBox(wd).SetChecked(closed);
        // The row follows its box also when the state did not change.
        for (Control* c : std::initializer_list<Control*>{&OpenBox(wd), &CloseBox(wd), &DPTimeBox(wd), &UseBox(wd)})
            c->SetEnabled(!closed);
    }
    for (int wd = 0; wd < 7; ++wd) {
        DayHours& h = Hours[static_cast<std::size_t>(wd)];
        DPTimeBox(wd).SetText(text(h.DPChangeTime));
        const int32_t checked = h.DPChangeChecked;
        UseBox(wd).SetChecked(checked == 1);
        h.DPChangeChecked = checked;  // a stored value other than 0 and 1 stays as it was
    }
    // Each opening starts on the first box that can be changed (Monday's
    // open time), not on the button pressed last time.
    for (int wd : {1, 2, 3, 4, 5, 6, 0})
        if (OpenBox(wd).Enabled()) {
            OpenBox(wd).SetFocus();
            return;
        }
    Exit.SetFocus();
}

void TEdOpenCloseTimes::OpenTimeClick(ComboBox& box) {
    const int16_t minutes = MgrScheduleModel::ParseTime(box.Text().substr(0, 8));
    if (minutes != MgrScheduleModel::kEmptyCell) Hours[static_cast<std::size_t>(box.Tag)].OpenTime = minutes;
}

void TEdOpenCloseTimes::CloseTimeClick(ComboBox& box) {
    const int16_t minutes = MgrScheduleModel::ParseTime(box.Text().substr(0, 8));
    if (minutes != MgrScheduleModel::kEmptyCell) Hours[static_cast<std::size_t>(box.Tag)].CloseTime = minutes;
}

void TEdOpenCloseTimes::DPTimeClick(ComboBox& box) {
    const int16_t minutes = MgrScheduleModel::ParseTime(box.Text().substr(0, 8));
    if (minutes != MgrScheduleModel::kEmptyCell) Hours[static_cast<std::size_t>(box.Tag)].DPChangeTime = minutes;
}

void TEdOpenCloseTimes::OpenTimeExit(ComboBox& box) {
    box.SetText(ToWide(MgrScheduleModel::FormatMinutes(Hours[static_cast<std::size_t>(box.Tag)].OpenTime)));
}

void TEdOpenCloseTimes::CloseTimeExit(ComboBox& box) {
    box.SetText(ToWide(MgrScheduleModel::FormatMinutes(Hours[static_cast<std::size_t>(box.Tag)].CloseTime)));
}

void TEdOpenCloseTimes::DPTimeExit(ComboBox& box) {
    box.SetText(ToWide(MgrScheduleModel::FormatMinutes(Hours[static_cast<std::size_t>(box.Tag)].DPChangeTime)));
}

void TEdOpenCloseTimes::OnClicked(CheckBox& box) {
    const int wd = box.Tag;
    const bool closed = box.Checked();
    Hours[static_cast<std::size_t>(wd)].StoreClosed = closed ? 1 : 0;
    for (Control* c : std::initializer_list<Control*>{&OpenBox(wd), &CloseBox(wd), &DPTimeBox(wd), &UseBox(wd)})
        c->SetEnabled(!closed);
}

void TEdOpenCloseTimes::DPChkClick(CheckBox& box) {
    Hours[static_cast<std::size_t>(box.Tag)].DPChangeChecked = box.Checked() ? 1 : 0;
}

void TEdOpenCloseTimes::SaveClick() {
    MgrScheduleModel& s = Schedule();
    for (int wd = 0; wd < 7; ++wd) {
        const DayHours& h = Hours[static_cast<std::size_t>(wd)];
        StoreHoursDay& to = s.StoreHours[static_cast<std::size_t>(wd)];
        to.OpenTime = h.OpenTime;
        to.CloseTime = h.CloseTime;
        to.DPChangeTime = h.DPChangeTime;
        to.DPChangeChecked = h.DPChangeChecked;
        to.StoreClosed = h.StoreClosed;
    }
    // Today's change-over may have moved: what follows from it is taken
    // again before anything shows, saves or sends it.
    RecalculatePlan();
    // The coming days take their own weekday's hours, by the date each carries.
    s.ApplyStoreHoursToComingDays();
    bool written = s.SaveStoreHours();
    const int shown = s.GetShownDay();
    if (schedulePage != nullptr && shown > MgrScheduleModel::kToday) {
        const int count = s.GetCount(shown);
        const int last = count < 1 ? 1 : std::min(count, static_cast<int>(MgrScheduleModel::kRows)) - 1;
        schedulePage->OpenTimeEdit.SetText(ToWide(MgrScheduleModel::FormatMinutes(s.GetStartMinutes(shown, 0))));
        schedulePage->CloseTimeEdit.SetText(ToWide(MgrScheduleModel::FormatMinutes(s.GetEndMinutes(shown, last))));
    }
    if (written) written = s.SaveLaborCfg();
    ReportLaborCfgWrite(written);
    Leave();
    if (storeHoursSaved) storeHoursSaved();
}

void TEdOpenCloseTimes::ExitClick() { Leave(); }

void TEdOpenCloseTimes::Leave() {
    if (Modal())
        SetModalResult(mrOk);
    else
        Hide();
    if (returnToPage) returnToPage();
}
