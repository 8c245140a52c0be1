#pragma once
// The program's own message box: button captions from the current
// catalogue, a box that grows with its text, centred over the main window.
// Every question of the program reaches it through the modal service
// (platform/Modal.h, ModalKind::AppMessageBox); the box registers itself as
// the service's renderer of that kind.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Modal.h"
#include "ui/Controls.h"
#include "ui/Form.h"

class TForm7 : public pallix::Form {
public:
    TForm7();
    ~TForm7() override;

    pallix::Label ErrorMessage1{*this};
    pallix::Button Button1{*this, u"OK!"};
    pallix::Button Button2{*this, u"Yes"};
    pallix::Button Button3{*this, u"No"};
    pallix::Button Button4{*this, u"Cancel"};

    // Answer of the last box: 0 Yes, 1 No, 2 Cancel, 3 OK!, 100 not answered.
    static int16_t GetResult();
    static void SetResult(int16_t answer);
    void RestoreSize();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void FormPaint();

    // Fills the box and lays it out for `buttons` (without showing it).
    // ownerWidth: the reference width; mainLeft: the main window's left edge.
    void Prepare(pallix::AppButtons buttons, std::u16string_view text, std::u16string_view caption,
                 int ownerWidth, int mainLeft);
    // Shows a request modally and returns its answer. A question never
    // replaces a box that is open: it gets a box of its own on top. Only an
    // information box over another information box takes its place and
    // returns at once (unanswered).
    int Render(const pallix::ModalRequest& request);

    // The first longest line of a text cut at line feeds, each line with its
    // closing line feed.
    static std::u16string LongestLine(std::u16string_view text);

    pallix::AppButtons Shown() const { return shown_; }

private:
    int ReferenceWidth() const;
    pallix::AppButtons shown_ = pallix::AppButtons::Ok;
    std::unique_ptr<TForm7> nested_;
};

// The four operations. `owner` gives the reference width (nullptr: the main
// window). They return once the box has been answered; read the answer with
// TForm7::GetResult. Callers treat an unanswered box (100) as Cancel or No.
void MsgBoxOK(pallix::Form* owner, std::u16string text, std::u16string caption);
void MsgBoxYesNoCancel(pallix::Form* owner, std::u16string text, std::u16string caption);
void MsgBoxYesNo(pallix::Form* owner, std::u16string text, std::u16string caption);
void MsgBoxOKCancel(pallix::Form* owner, std::u16string text, std::u16string caption);
