#include "monitor/forms/CYRQView.h"

#include <cmath>

#include "monitor/MonitorPort.h"
#include "monitor/MonitorStrings.h"
#include "monitor/MonitorTiming.h"
#include "monitor/forms/CMainFrame.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "ui/Application.h"

namespace pallix::yrq {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kCyan(0, 223, 255);

void Colour(Label& l, const QColor& text, const QColor& back, Alignment a = Alignment::Center)
{
    l.SetAutoSize(false);
    l.SetAlignment(a);
    l.SetFontColor(text);
    l.SetColor(back);
}

std::filesystem::path PasswordFileOf(const MonitorSetup& s)
{
    return ResolveCase(s.paths.pcpFolder / "PCPallixDefaults.ini");
}

}  // namespace

CYRQView::CYRQView(CMainFrame& frame, MonitorSetup& s)
    : storeNumberDlg(s.paths.yrqIni, PasswordFileOf(s)),
      commSettingsDlg(s.pcpIniPath),
      passwordDlg(PasswordFileOf(s)),
      frame_(frame),
      setup(s),
      poller(*this, s)
{
    SetBorderStyle(BorderStyle::None);
    SetClientSize(static_cast<int>(340 * kUnitX), static_cast<int>(259 * kUnitY));
    SetFont(FontSpec{u"Arial", 0, 0, false, false, false});

    Place(title, 4, 4, 332, 19);
    Colour(title, kWhite, kBlack);
    title.SetCaption(LoadString(IDS_TITLE));
    title.SetFont(FontSpec{u"Arial", 16, 0, true, false, false});
    Place(topDate, 11, 28, 317, 18);
    Colour(topDate, kBlack, kCyan);
    topDate.SetCaption(u"Date");
    topDate.SetVisible(false);
    Place(gradeCharts, 11, 51, 121, 19);
    gradeCharts.SetVisible(false);
    Place(errorCharts, 208, 51, 120, 19);
    errorCharts.SetVisible(false);
    Place(gradeLetter, 137, 27, 65, 48);
    Colour(gradeLetter, kBlack, kWhite);
    gradeLetter.SetCaption(u"A+");
    gradeLetter.SetFont(FontSpec{u"Arial", 0, 44, true, false, false});
    Place(gradeCaption, 135, 60, 50, 9);
    Colour(gradeCaption, kBlack, kWhite);
    gradeCaption.SetCaption(LoadString(IDS_GRADE));
    Place(alertForecast, 6, 40, 135, 11);
    Colour(alertForecast, kRed, kCyan, Alignment::Left);
    Place(alertDayPart, 229, 40, 111, 11);
    Colour(alertDayPart, kRed, kCyan, Alignment::Right);
    Place(holdFrame, 11, 72, 101, 137);
    Place(overCookFrame, 119, 72, 101, 137);
    Place(delayFrame, 227, 72, 101, 137);
    Place(holdCaption, 19, 83, 85, 19);
    Colour(holdCaption, kBlack, kCyan);
    holdCaption.SetCaption(LoadString(IDS_HOLD_TIME));
    Place(overCookCaption, 127, 83, 85, 19);
    Colour(overCookCaption, kBlack, kCyan);
    overCookCaption.SetCaption(LoadString(IDS_OVER_COOK));
    Place(cookOrCaption, 235, 80, 85, 10);
    Colour(cookOrCaption, kBlack, kCyan);
    cookOrCaption.SetCaption(LoadString(IDS_COOK_OR));
    Place(discardCaption, 235, 92, 85, 11);
    Colour(discardCaption, kBlack, kCyan);
    discardCaption.SetCaption(LoadString(IDS_DISCARD_DELAY));
    for (Label* count : {&holdCount, &overCookCount, &delayCount}) {
        Colour(*count, kBlack, kWhite);
        count->SetCaption(u"0");
        count->SetFont(FontSpec{u"Arial", 0, 36, true, false, false});
    }
    Place(holdCount, 19, 105, 86, 39);
    Place(overCookCount, 127, 105, 86, 39);
    Place(delayCount, 235, 105, 86, 39);
    for (ReportList* list : {&holdList, &overCookList, &delayList})
        list->SetFont(FontSpec{u"Arial", 7, 0, false, false, false});
    Place(holdList, 14, 146, 94, 58);
    Place(overCookList, 123, 146, 94, 58);
    Place(delayList, 230, 146, 94, 58);
    // The clock comes with the view's drawing; its place is kept.
    Place(clock, 145, 217, 49, 20);
    Colour(clock, kBlack, kWhite);
    clock.SetEnabled(false);
    Place(viewToday, 125, 216, 89, 19);
    viewToday.SetVisible(false);
    Place(bottomDate, 0, 241, 339, 18);
    Colour(bottomDate, kBlack, kCyan);
    bottomDate.SetCaption(u"Date");

    const MonitorTiming timing = CurrentMonitorTiming();
    clockTimer.SetInterval(static_cast<int>(timing.clockTick.count()));
    clockTimer.OnTimer = [this] { poller.OnClockTimer(); };
    clockTimer.SetEnabled(true);  // for the view's life
    replyTimer.SetEnabled(false);
    replyTimer.SetInterval(static_cast<int>(timing.replyTimeout.count()));
    replyTimer.OnTimer = [this] { poller.OnReplyTimer(); };
}

CYRQView::~CYRQView()
{
    CloseDevice();
}

void CYRQView::Place(Control& c, int x, int y, int w, int h)
{
    c.SetBounds(static_cast<int>(std::lround(x * kUnitX)), static_cast<int>(std::lround(y * kUnitY)),
                static_cast<int>(std::lround(w * kUnitX)), static_cast<int>(std::lround(h * kUnitY)));
}

ReportList* CYRQView::ListOf(int id)
{
    switch (id) {
    case IDC_HOLD_LIST: return &holdList;
    case IDC_OVERCOOK_LIST: return &overCookList;
    case IDC_DELAY_LIST: return &delayList;
    default: return nullptr;
    }
}

Label* CYRQView::TextControl(int id)
{
    switch (id) {
    case IDC_HOLD_COUNT: return &holdCount;
    case IDC_OVERCOOK_COUNT: return &overCookCount;
    case IDC_DELAY_COUNT: return &delayCount;
    case IDC_GRADE_LETTER: return &gradeLetter;
    case IDC_GRADE_CAPTION: return &gradeCaption;
    case 1010: return &bottomDate;
    case 1015: return &title;
    case 1021: return &topDate;
    default: return nullptr;
    }
}

void CYRQView::SetUpList(ReportList& list)
{
    list.DeleteAllItems();
    if (list.ColumnCount() == 0) {
        // The widths of the form's 70 and 30 in this form's scale, within
        // the list's width.
        list.InsertColumn(LoadString(IDS_TIME), Alignment::Right, list.Width() * 70 / 100);
        list.InsertColumn(LoadString(IDS_ERRORS), Alignment::Left, list.Width() * 30 / 100 - 4);
    }
    list.SetHeaderVisible(false);
    list.SetScrollBars(false);
    list.SetGridLines(true);
    list.SetFullRowSelect(true);
    const LocalTime today = LocalNow();
    auto t = [&](int h, int m) {
        std::u16string text;
        frame_.FormatShortTime(text, FromLocal(today.year, today.month, today.day, h, m));
        return text;
    };
    const std::u16string labels[6] = {
        LoadString(IDS_OPEN) + u"-" + t(10, 30),
        t(10, 30) + u"-" + t(14, 0),
        t(14, 0) + u"-" + t(17, 0),
        t(17, 0) + u"-" + t(20, 0),
        t(20, 0) + u"-" + LoadString(IDS_CLOSE),
        LoadString(IDS_TOTAL),
    };
    for (int row = 0; row < 6; ++row) {
        list.InsertItem(row, labels[row]);
        list.SetItemText(row, 1, u"0");
    }
}

void CYRQView::WriteLogHeader()
{
    const MonitorLog& log = poller.Log();
    const std::string stamp = eod::FormatLocal(Now(), "%m.%d.%Y, %H:%M:%S - ");
    const char* kind = setup.corporate ? "Corporate - " : "Franchise - ";
    for (int channel : {1, 2}) {
        log.WriteLog("******************** ", channel);
        log.WriteLog(stamp, channel);
        log.WriteLog(kind, channel);
    }
    log.WriteLog("Normal - ", 1);
    log.WriteLog("Normal ********************\n", 2);
}

void CYRQView::OnInitialUpdate()
{
    frame_.LoadLanguage();
    if (setup.storeNumber == "R0000000") {
        int result;
        do {
            storeNumberDlg.SetKeepInFront(setup.corporate);
            result = storeNumberDlg.DoModal();
            setup.storeNumber = IniFile(setup.paths.yrqIni).ReadString("Settings", "XWNum", "R0000000");
        } while (result != IDOK || setup.storeNumber == "R0000000");
        MoveDefaultStoreFiles(ResolveCase(setup.installDir / "Data"), setup.storeNumber);
    }
    std::u16string date;
    frame_.FormatLongDate(date, std::nullopt, false);
    bottomDate.SetCaption(date);
    SetUpList(holdList);
    SetUpList(overCookList);
    SetUpList(delayList);
    WriteLogHeader();
    if (setup.corporate)
        frame_.RemovePrintPreview();
    alertForecast.SetVisible(false);
    alertDayPart.SetVisible(false);
    poller.Start();
    frame_.SetLock(setup.corporate);
}

void CYRQView::OnStoreNumber()
{
    IniFile yrq(setup.paths.yrqIni);
    storeNumberDlg.SetKeepInFront(setup.corporate);
    int result = storeNumberDlg.DoModal();
    std::string value = yrq.ReadString("Settings", "XWNum", "R0000000");
    while (result == IDOK && value == "R0000000") {
        yrq.WriteString("Settings", "XWNum", setup.storeNumber);
        result = storeNumberDlg.DoModal();
        value = yrq.ReadString("Settings", "XWNum", "R0000000");
    }
    if (result != IDOK) {
        yrq.WriteString("Settings", "XWNum", setup.storeNumber);
        value = setup.storeNumber;
    }
    setup.storeNumber = value;
}

void CYRQView::OnCommSettings()
{
    poller.BeginCommSettings();
    const int result = commSettingsDlg.DoModal();
    poller.EndCommSettings(result == IDOK);
}

void CYRQView::OnRetry() { poller.Retry(); }
void CYRQView::OnClearPallix() { poller.ClearController(); }
void CYRQView::OnBreakReconnect() { poller.BreakReconnect(); }
void CYRQView::ResendTime() { poller.ResendTime(); }

void CYRQView::OnDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    poller.OnDestroy();
}

// ---- MonitorHost ----------------------------------------------------

bool CYRQView::OpenDevice(int comPort)
{
    if (!serial_.Open(comPort, 19200))
        return false;
    notifier_ = new QSocketNotifier(serial_.Handle(), QSocketNotifier::Read, Window());
    QObject::connect(notifier_.data(), &QSocketNotifier::activated, [this] { OnPortReadable(); });
    return true;
}

void CYRQView::CloseDevice()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        // It may be in its own handler (a box of the handler lets the
        // timers run): it goes once the loop is back.
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    serial_.Close();
}

void CYRQView::OnPortReadable()
{
    QPointer<QSocketNotifier> current = notifier_;
    if (current)
        current->setEnabled(false);
    const std::string bytes = ReadPortEvent(serial_);
    if (bytes.empty())
        return;  // the line hung up: no further events until it is opened again
    poller.OnSerialEvent(0x01, bytes);
    if (current && current == notifier_)
        current->setEnabled(true);
}

void CYRQView::WriteDevice(const std::string& bytes)
{
    serial_.Write(bytes.data(), static_cast<int>(bytes.size()));
}

void CYRQView::SetClockTimer(bool on)
{
    clockTimer.SetEnabled(false);
    if (on)
        clockTimer.SetEnabled(true);
}

void CYRQView::SetReplyTimer(bool on)
{
    replyTimer.SetEnabled(false);
    if (on)
        replyTimer.SetEnabled(true);
}

void CYRQView::ShowStatus(const std::u16string& text)
{
    frame_.SetStatusText(text, poller.StatusId());
}

void CYRQView::ShowMessage(const std::u16string& text)
{
    ShowMessageBox(text, LoadString(IDS_TITLE), MB_OK);
}

void CYRQView::SetControlText(int id, const std::u16string& text)
{
    if (Label* l = TextControl(id))
        l->SetCaption(text);
}

bool CYRQView::ControlVisible(int id)
{
    Label* l = TextControl(id);
    return l != nullptr && l->Visible();
}

void CYRQView::SetListCell(int list, int row, int column, const std::u16string& text)
{
    if (ReportList* l = ListOf(list))
        l->SetItemText(row, column, text);
}

bool CYRQView::AskPassword()
{
    return passwordDlg.DoModal() == IDOK;
}

void CYRQView::EndProgram()
{
    destroyed_ = true;  // the closing lines are written already
    Application::Terminate(-1);
}

void CYRQView::WriteInstanceHandle(const std::string& value)
{
    IniFile(setup.paths.yrqIni).WriteString("Instance", "Handle", value);
}

}  // namespace pallix::yrq
