#include "pcpallix/TForm7.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "core/LangTrans.h"
#include "ui/Application.h"
#include "ui/QtModal.h"
#include "ui/QtText.h"
#include "ui/TextFit.h"

using namespace pallix;

namespace {

int16_t gResult = AppUnanswered;
int gOwnerWidth = 0;    // reference width of the request being asked
TForm7* gBox = nullptr;  // the one box created at start

constexpr int kMaxSize = 891;
constexpr int kRightMargin = 12;  // right of a text that fills the box

std::u16string ButtonText(uint16_t message, std::u16string_view english) {
    // Before the settings are read no catalogue exists; English serves.
    const std::u16string text = Msg(message);
    return text.empty() ? std::u16string(english) : text;
}

void Ask(Form* owner, std::u16string_view text, std::u16string_view caption, AppButtons buttons) {
    const int saved = gOwnerWidth;
    gOwnerWidth = owner != nullptr ? owner->Width() : 0;
    const int code = ShowAppMessageBox(text, caption, buttons);
    gOwnerWidth = saved;
    gResult = static_cast<int16_t>(code);
}

}  // namespace

TForm7::TForm7() {
    SetCaption(u"Error Message");
    SetBorderStyle(BorderStyle::Single);
    SetClientSize(519, 171);
    SetStayOnTop(true);
    ErrorMessage1.SetBounds(31, 9, 457, 20);
    ErrorMessage1.SetFont({.name = u"MS Sans Serif", .points = 0, .pixels = 17});
    const FontSpec buttonFont{.name = u"MS Sans Serif", .points = 0, .pixels = 20, .bold = true};
    const int widths[] = {124, 123, 124, 124};
    Button* buttons[] = {&Button1, &Button2, &Button3, &Button4};
    for (int i = 0; i < 4; ++i) {
        buttons[i]->SetBounds(0, 100, widths[i], 52);
        buttons[i]->SetFont(buttonFont);
        buttons[i]->SetFontColor(QColor(255, 255, 0));
        buttons[i]->SetColor(QColor(0, 0, 128));
        // Enter answers with the button that has the keyboard (the default
        // button when the box opens), as every button takes Enter.
        buttons[i]->Hide();
    }
    Button1.OnClick = [this] { Button1Click(); };
    Button2.OnClick = [this] { Button2Click(); };
    Button3.OnClick = [this] { Button3Click(); };
    Button4.OnClick = [this] { Button4Click(); };
    OnPaint = [this] { FormPaint(); };
    // Escape answers Cancel where the box offers it.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_ESCAPE || shift != ssNone || !Button4.Visible()) return;
        key = 0;
        Button4Click();
    };
    if (gBox == nullptr) {
        gBox = this;
        QtModalService::SetAppMessageBoxRenderer([](const ModalRequest& request) { return gBox->Render(request); });
    }
}

TForm7::~TForm7() {
    if (gBox == this) {
        gBox = nullptr;
        QtModalService::SetAppMessageBoxRenderer({});
    }
}

int16_t TForm7::GetResult() { return gResult; }
void TForm7::SetResult(int16_t answer) { gResult = answer; }

void TForm7::RestoreSize() {
    SetHeight(160);
    SetWidth(415);
}

void TForm7::Button1Click() { SetResult(AppOk); SetModalResult(mrOk); Close(); RestoreSize(); }
void TForm7::Button2Click() { SetResult(AppYes); SetModalResult(mrYes); Close(); RestoreSize(); }
void TForm7::Button3Click() { SetResult(AppNo); SetModalResult(mrNo); Close(); RestoreSize(); }
void TForm7::Button4Click() { SetResult(AppCancel); SetModalResult(mrCancel); Close(); RestoreSize(); }

// Every paint of the box stands for a box not yet answered.
void TForm7::FormPaint() { SetResult(AppUnanswered); }

std::u16string TForm7::LongestLine(std::u16string_view text) {
    std::u16string_view longest;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find(u'\n', start);
        const std::size_t end = lf == std::u16string_view::npos ? text.size() : lf + 1;
        const std::u16string_view line = text.substr(start, end - start);
        if (line.size() > longest.size()) longest = line;
        start = end;
    }
    return std::u16string(longest);
}

int TForm7::ReferenceWidth() const {
    if (gOwnerWidth > 0) return gOwnerWidth;
    if (const Form* main = Application::MainForm(); main != nullptr && main->Width() > 0) return main->Width();
    return 800;
}

void TForm7::Prepare(AppButtons buttons, std::u16string_view text, std::u16string_view caption, int ownerWidth,
                     int mainLeft) {
    shown_ = buttons;
    BringToFront();
    const bool ok = buttons == AppButtons::Ok || buttons == AppButtons::OkCancel;
    const bool yes = !ok;
    Button1.SetVisible(ok);
    Button2.SetVisible(yes);
    Button3.SetVisible(yes);
    Button4.SetVisible(buttons == AppButtons::YesNoCancel || buttons == AppButtons::OkCancel);
    Button1.SetCaption(ButtonText(172, u"OK!"));
    Button2.SetCaption(ButtonText(173, u"Yes"));
    Button3.SetCaption(ButtonText(174, u"No"));
    Button4.SetCaption(ButtonText(175, u"Cancel"));

    std::u16string longest = LongestLine(text);
    ErrorMessage1.SetFont({.name = u"MS Sans Serif", .points = 12, .pixels = 0, .bold = true});
    ErrorMessage1.SetWordWrap(false);
    ErrorMessage1.SetAutoSize(true);
    ErrorMessage1.SetCaption(text);
    if (!longest.empty() && longest.back() == u'\n') longest.pop_back();
    const int textW = QFontMetrics(ErrorMessage1.Widget()->font()).horizontalAdvance(ToQ(longest));

    const Button& reference = buttons == AppButtons::Ok ? Button1 : Button2;
    const int bw = reference.Width();
    const int bh = reference.Height();
    const int k = buttons == AppButtons::Ok ? 1 : buttons == AppButtons::YesNoCancel ? 3 : 2;
    int w;
    if (textW > ownerWidth - ownerWidth / 10)
        w = ownerWidth;
    else if (textW <= k * (bw + bw / 10))
        w = k * (bw + bw / 10) + 100;
    else
        w = textW + 50;
    // The longest line in characters is not always the widest: the box
    // also takes the width of the widest line, as far as it may grow.
    const int widest = ErrorMessage1.Left() + ErrorMessage1.Width() + kRightMargin;
    w = std::max(w, std::min(widest, std::max(w, ownerWidth)));
    w = std::min(w, kMaxSize);
    // The buttons' places follow the box's width; a box a little wider than
    // its text (and narrower than its row of buttons) widens until the
    // last button lies within it.
    const auto placeButtons = [&](int width) {
        switch (buttons) {
        case AppButtons::Ok: Button1.SetLeft(width / 2 - bw / 2); break;
        case AppButtons::YesNo:
            Button2.SetLeft(width / 4 - bw / 2);
            Button3.SetLeft(width / 2 + bw / 2);
            break;
        case AppButtons::OkCancel:
            Button1.SetLeft(width / 4 - bw / 2);
            Button4.SetLeft(width / 2 + bw / 2);
            break;
        case AppButtons::YesNoCancel:
            Button2.SetLeft(width / 6 - bw / 2);
            Button3.SetLeft(width / 4 + bw / 2);
            Button4.SetLeft(4 * bw / 5 + width / 2);
            break;
        }
        int end = 0;
        for (const Button* b : {&Button1, &Button2, &Button3, &Button4})
            if (b->Visible()) end = std::max(end, b->Left() + b->Width());
        return end;
    };
    while (w < kMaxSize && placeButtons(w) > w) ++w;
    SetWidth(w);
    // A line longer than the box (one wider than the owner) breaks at
    // blanks rather than running off its edge.
    const int room = w - ErrorMessage1.Left() - kRightMargin;
    if (ErrorMessage1.Width() > room) {
        ErrorMessage1.SetAutoSize(false);
        ErrorMessage1.SetWordWrap(true);
        ErrorMessage1.SetBounds(ErrorMessage1.Left(), ErrorMessage1.Top(), room,
                                TextSize(ErrorMessage1.Widget()->font(), text, room).height());
    }
    const int need = bh + ErrorMessage1.Height() + 80;
    if (Height() - Height() / 10 < need) SetHeight(std::min(need, kMaxSize));
    SetLeft(mainLeft + ownerWidth / 2 - w / 2);

    const int top = ErrorMessage1.Top() + ErrorMessage1.Height() + 20;
    for (Button* b : {&Button1, &Button2, &Button3, &Button4}) b->SetTop(top);
    placeButtons(w);
    SetCaption(caption);
    (ok ? Button1 : Button2).SetFocus();
}

int TForm7::Render(const ModalRequest& request) {
    const Form* main = Application::MainForm();
    const int mainLeft = main != nullptr ? main->Left() : 0;
    if (Visible() && Modal()) {
        if (request.buttons == AppButtons::Ok && shown_ == AppButtons::Ok) {
            // An information box over an information box takes its place,
            // centred over the main window as a new box would be.
            Prepare(request.buttons, request.text, request.caption, ReferenceWidth(), mainLeft);
            return AppUnanswered;
        }
        // Never replace a box that is waiting for its answer.
        if (!nested_) {
            nested_ = std::make_unique<TForm7>();
        }
        return nested_->Render(request);
    }
    Prepare(request.buttons, request.text, request.caption, ReferenceWidth(), mainLeft);
    if (main != nullptr) SetTop(main->Top() + std::max(0, (main->Height() - Height()) / 2));
    SetResult(AppUnanswered);
    ShowModal();
    return GetResult();
}

void MsgBoxOK(Form* owner, std::u16string text, std::u16string caption) {
    Ask(owner, text, caption, AppButtons::Ok);
}
void MsgBoxYesNoCancel(Form* owner, std::u16string text, std::u16string caption) {
    Ask(owner, text, caption, AppButtons::YesNoCancel);
}
void MsgBoxYesNo(Form* owner, std::u16string text, std::u16string caption) {
    Ask(owner, text, caption, AppButtons::YesNo);
}
void MsgBoxOKCancel(Form* owner, std::u16string text, std::u16string caption) {
    Ask(owner, text, caption, AppButtons::OkCancel);
}
