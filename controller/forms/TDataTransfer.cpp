#include "controller/forms/TDataTransfer.h"

#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "ui/Application.h"
#include "ui/Desktop.h"
#include "ui/TextFit.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

namespace {

TDataTransfer* g_page = nullptr;

// A button is enabled only when it has a command: one that does nothing
// stays disabled whatever the settings say.
void EnableIfItActs(pallix::Button& button, bool enabled)
{
    button.SetEnabled(enabled && static_cast<bool>(button.OnClick));
}

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kSilver(192, 192, 192);

}  // namespace

TDataTransfer* DataTransfer() { return g_page; }

// The page's own YRQ Check box as the status view of the end-of-day run.
class TDataTransfer::StatusView : public pallix::EodStatusView {
public:
    explicit StatusView(TDataTransfer& page) : p_(page) {}
    bool Visible() const override { return p_.YRQStatus.Visible(); }
    void Show() override { p_.YRQStatus.Show(); }
    void Hide() override { p_.YRQStatus.Hide(); }
    void ClearLines() override { p_.YRQStatusListBox.Clear(); }
    void AddLine(const std::u16string& line) override { p_.YRQStatusListBox.AddWrappedItem(line); }
    void SetOkVisible(bool visible) override { p_.DoneButton.SetVisible(visible); }
    void SetOkEnabled(bool enabled) override { p_.DoneButton.SetEnabled(enabled); }
    void SetProgressVisible(bool) override {}
    void SetProgressPosition(int) override {}
    void StepProgress() override {}
    void RepaintNow() override { p_.YRQStatus.Repaint(); }

private:
    TDataTransfer& p_;
};

TDataTransfer::TDataTransfer()
    : ownStatus_(std::make_unique<StatusView>(*this)),
      status_(ownStatus_.get()),
      eod_(*ownStatus_, [this](bool on) { YrqTimer.SetEnabled(on); })
{
    g_page = this;
    SetCaption(u"Data Transfer");
    SetClientSize(792, 573);
    SetBorderStyle(pallix::BorderStyle::Single);
    SetSizeConstraints(798, 598, 800, 605);
    SetColor(kNavy);
    SetFont(pallix::FontSpec{{}, 0, 19, true});
    SetFontColor(kRed);
    KeyPreview = true;

    Label1.SetBounds(328, 336, 173, 23);
    Label1.SetAlignment(pallix::Alignment::Center);
    Label1.SetFontColor(kYellow);
    KPLabel.SetBounds(544, 32, 81, 23);
    GVTSMessage.SetAutoSize(false);  // centred across its width
    GVTSMessage.SetBounds(63, 383, 721, 34);
    GVTSMessage.SetAlignment(pallix::Alignment::Center);
    GVTSMessage.SetFontColor(kYellow);
    GVTSMessage.SetFont(pallix::FontSpec{{}, 0, 19, true, true});
    GVTSMessage.Hide();
    ProgressBar1.SetBounds(224, 360, 393, 17);
    ProgressBar1.Step = 1;
    HelpNow.SetBounds(0, 0, 113, 25);
    HelpNow.SetFont(pallix::FontSpec{{}, 0, 11, false});
    HelpNow.SetFontColor(Qt::black);
    YRQStatus.SetBounds(8, 431, 250, 321);
    YRQStatus.SetColor(kSilver);
    YRQStatus.Hide();
    DoneButton.SetBounds(80, 285, 89, 25);
    YRQStatusListBox.SetBounds(8, 16, 233, 257);
    const pallix::FontSpec buttonFont{{}, 0, 13, true};
    SendKPData1.SetBounds(139, 103, 166, 66);
    SendKPData2.SetBounds(311, 103, 166, 66);
    SendKPData3.SetBounds(483, 103, 166, 66);
    // The workbook and label-printer buttons: a row under the send buttons.
    KPPrintAndSend.SetBounds(139, 185, 166, 50);
    KPPrintOnly.SetBounds(311, 185, 166, 50);
    KP_GVTS.SetBounds(483, 185, 166, 50);
    SendForecastAndGVTS.SetBounds(225, 243, 166, 50);
    SendGVTSFiles.SetBounds(397, 243, 166, 50);
    for (pallix::Button* b : {&SendKPData1, &SendKPData2, &SendKPData3, &SendForecastAndGVTS, &SendGVTSFiles,
                              &KPPrintAndSend, &KPPrintOnly, &KP_GVTS}) {
        b->SetFont(buttonFont);
        b->SetFontColor(kRed);
        b->SetWordWrap(true);
    }
    for (pallix::Button* b : {&SendForecastAndGVTS, &SendGVTSFiles, &KPPrintAndSend, &KPPrintOnly})
        b->SetEnabled(false);
    YrqTimer.SetInterval(1000);
    YrqTimer.SetEnabled(false);
    GVTSTimer.SetInterval(1000);
    GVTSTimer.SetEnabled(false);

    comm_.SetLanguageIndexSource([] { return static_cast<int>(pallix::MainWindowSettings().GetLanguageIndex()); });
    comm_.SetTryObserver([this] {
        if (ProgressCanFocus()) {
            FocusProgress();
            StepProgress();
        }
    });
    send_.startCollector = [this] { StartYRQeodRun(); };

    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnPaint = [this] { FormPaint(); };
    OnDestroy = [this] { FormDestroy(); };
    OnKeyDown = [this](uint16_t& key, unsigned shift) { FormKeyDown(key, shift); };
    DoneButton.OnClick = [this] { OnClickDone(); };
    SendKPData1.OnClick = [this] { SendKPData1Click("SendKPData1"); };
    SendKPData2.OnClick = [this] { SendKPData1Click("SendKPData2"); };
    SendKPData3.OnClick = [this] { SendKPData1Click("SendKPData3"); };
    for (pallix::Button* b : {&SendKPData1, &SendKPData2, &SendKPData3})
        b->OnKeyDown = [this](uint16_t& key, unsigned shift) { SendKPData1KeyDown(key, shift); };
    YrqTimer.OnTimer = [this] { YRQOnTimer(); };
    GVTSTimer.OnTimer = [this] { GVTSOnTimer(); };
    HelpNow.OnClick = [this] { WhatDoIDoNow(); };
    SendForecastAndGVTS.OnClick = [this] { OnClickSendKPandGVTS(); };
    SendGVTSFiles.OnClick = [this] { OnClickSendGVTSFiles(); };
    KPPrintAndSend.OnClick = [this] { OnClickSendKPandPrintGVTS(); };
    KPPrintOnly.OnClick = [this] { PrintOnlyClick(); };
    KP_GVTS.OnClick = [this] { GVTS_Click(); };
}

TDataTransfer::~TDataTransfer()
{
    Destroy();
    if (g_page == this)
        g_page = nullptr;
}

void TDataTransfer::SetStatusView(pallix::EodStatusView* view)
{
    status_ = view ? view : ownStatus_.get();
    eod_.SetView(*status_);
}

void TDataTransfer::FormCreate()
{
    pallix::IniFile ini(pallix::SettingsFilePath());
    const int ports = ReadMultiSerialPorts(ini, 0);
    WriteMultiSerialPorts(ini, ports);
    switch (ports) {
    case 1:
        SendKPData2.SetEnabled(false);
        SendKPData2.Hide();
        SendKPData3.SetEnabled(false);
        SendKPData3.Hide();
        SendKPData1.SetLeft(319);
        SendKPData1.SetCaption(u"     Send Forecast to        Kitchen Pallix");
        break;
    case 2:
        SendKPData2.SetEnabled(true);
        SendKPData2.Show();
        SendKPData3.SetEnabled(false);
        SendKPData3.Hide();
        SendKPData1.SetLeft(231);
        SendKPData2.SetLeft(403);
        break;
    case 3:
        for (pallix::Button* b : {&SendKPData1, &SendKPData2, &SendKPData3}) {
            b->SetEnabled(true);
            b->Show();
        }
        break;
    default:
        break;
    }
    if (pallix::IsSmallDesktop()) {
        // The status comes up, within the first screenful, under the
        // workbook buttons.
        const int top = std::max(274, SendForecastAndGVTS.Top() + SendForecastAndGVTS.Height() + 7);
        statusTop_ = top;
        Label1.SetBounds(50, top, 224, 24);
        ProgressBar1.SetBounds(120, top + 32, 393, 25);
    }
    PlaceStatusLabel();
}

void TDataTransfer::FormShow()
{
    const pallix::KeepMainScroll keep;
    const pallix::MainSettings& main = pallix::MainWindowSettings();
    ProgressBar1.SetColor(kSilver);
    ProgressBar1.SetPosition(0);
    if (!main.GetPallixMode() || (pallix::Forecast().IsForecastRecalled() && SendKPData1.Enabled()))
        SendKPData1.SetFocus();
    SendKPData1.SetHint(pallix::Msg(100));
    ProgressBar1.SetHint(pallix::Msg(101));
    SetCaption(pallix::Msg(176));
    Label1.SetCaption(pallix::Msg(182));
    if (main.GetLanguageIndex() == 1 || main.GetLanguageIndex() == 2)
        SendKPData1.SetFontSize(10);
    PlaceStatusLabel();
}

// "Update Status Bar" sizes itself to its text in every language; it stays
// centred over the progress bar (fixed left positions fit one font only),
// and its line, as high as the language's script needs (marks above and
// below the letters), ends over the bar: the bar would cover the letters'
// foot otherwise.
void TDataTransfer::PlaceStatusLabel()
{
    Label1.SetLeft(ProgressBar1.Left() + (ProgressBar1.Width() - Label1.Width()) / 2);
    Label1.SetTop(std::min(statusTop_, ProgressBar1.Top() - Label1.Height()));
}

void TDataTransfer::FormPaint()
{
    const pallix::MainSettings& main = pallix::MainWindowSettings();
    HelpNow.SetFontColor(kRed);
    HelpNow.SetCaption(pallix::Msg(230));
    pallix::WidenForCaption(HelpNow, 113, 180);  // the controller's name stands right of it
    const bool gvts = main.GetGVTSFlag();
    EnableIfItActs(KPPrintAndSend, gvts);
    EnableIfItActs(KPPrintOnly, gvts);
    EnableIfItActs(KP_GVTS, gvts);
    EnableIfItActs(SendForecastAndGVTS, gvts && main.GetLP2Enabled());
    EnableIfItActs(SendGVTSFiles, gvts && main.GetLP2Enabled());
    if (main.GetPallixMode()) {
        KPLabel.SetCaption(pallix::Msg(355));
        SendKPData1.SetCaption(pallix::Msg(356));
        SendKPData1.SetEnabled(pallix::Forecast().IsForecastRecalled());
        ProgressBar1.Hide();
        Label1.Hide();
    } else {
        KPLabel.SetCaption(pallix::Msg(353));
        SendKPData1.SetEnabled(true);
        ProgressBar1.Show();
        Label1.Show();
        KPPrintAndSend.Show();
        KPPrintOnly.Show();
        KP_GVTS.Show();
    }
    if (pallix::IsSmallDesktop()) {
        // The page takes its size from where its controls end: the
        // controller's name is placed first, at the page's own width (were
        // it placed by the size it made the page last time, the page would
        // shrink by a step at every paint).
        const int width = main.GetLanguageIndex() == 1 || main.GetLanguageIndex() == 2 ? 725 : 705;
        PlaceControllerLabel(width);
        pallix::SizeSmallDesktopPage(*this, width, 600, width + 5, 600);
    } else {
        PlaceControllerLabel(ShownClientWidth());
    }
}

// The controller's name ends on the page (as far as `pageWidth`, less a
// margin that keeps it off the window's edge): a language that names it
// longer moves it to the left and, past the help button, takes a smaller
// type.
void TDataTransfer::PlaceControllerLabel(int pageWidth)
{
    constexpr int kGap = 6;
    constexpr int kMargin = 24;
    constexpr int kDesignLeft = 544;
    const int right = pageWidth - kMargin;
    const int left = HelpNow.Left() + HelpNow.Width() + kGap;
    pallix::FitLabel(KPLabel, right - left);
    KPLabel.SetLeft(std::max(left, std::min(kDesignLeft, right - KPLabel.Width())));
}

void TDataTransfer::WorkbookChosen(bool chosen)
{
    for (pallix::Button* b : {&KPPrintAndSend, &KPPrintOnly, &SendForecastAndGVTS, &SendGVTSFiles})
        EnableIfItActs(*b, chosen);
    if (chosen)
        EnableIfItActs(KP_GVTS, true);
    Invalidate();
}

void TDataTransfer::HandFunctionKey(uint16_t& key, unsigned shift)
{
    if (key < pallix::VK_F2 || key > pallix::VK_F7 || shift != pallix::ssNone || !selectTabByKey)
        return;
    selectTabByKey(key);
    // Handed on once: the control the key was typed on does not switch again.
    key = 0;
}

void TDataTransfer::FormKeyDown(uint16_t& key, unsigned shift) { HandFunctionKey(key, shift); }
// The buttons' keys leave the main window scrolled where it was.
void TDataTransfer::SendKPData1KeyDown(uint16_t& key, unsigned shift)
{
    const pallix::KeepMainScroll keep;
    HandFunctionKey(key, shift);
}
void TDataTransfer::GetKPDataKeyDown(uint16_t& key, unsigned shift)
{
    const pallix::KeepMainScroll keep;
    HandFunctionKey(key, shift);
}

void TDataTransfer::GetKPDataClick() {
    const uint16_t port = send_.SelectedPort();
    readBack_.GetKPDataClick(port != 0 ? port : static_cast<uint16_t>(pallix::MainWindowSettings().GetComPortA()));
}

void TDataTransfer::SendKPData1Click(std::string_view senderName)
{
    send_.SendKPData1Click(senderName);
}

bool TDataTransfer::ProgressCanFocus() const
{
    return ProgressBar1.Visible() && ProgressBar1.Enabled() && Visible();
}

void TDataTransfer::SetBusyCursor(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

void TDataTransfer::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TDataTransfer::FocusPage()
{
    SetFocus();
    if (!pallix::MainWindowSettings().GetPallixMode() && SendKPData1.Enabled())
        SendKPData1.SetFocus();
}

void TDataTransfer::FocusMainWindow()
{
    if (pallix::Form* main = pallix::Application::MainForm())
        main->SetFocus();
}
