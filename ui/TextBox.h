#pragma once
// A read-only multi-line text box whose lines are centred, drawn in a text
// colour of its own, without word wrap or scroll bars: the pan cells of the
// warmer page. A press in it runs OnClick (after OnMouseDown).

#include <string>
#include <vector>

#include "ui/Control.h"

class QTextEdit;

namespace pallix {

class TextBox : public Control {
public:
    explicit TextBox(Parent parent);
    std::vector<std::u16string> Lines() const;
    void SetLines(const std::vector<std::u16string>& lines);
    void Clear();
    // The colour the text is drawn in.
    QColor TextColor() const { return color_; }
    void SetTextColor(const QColor& color);
    // Runs OnClick as a press in the box does.
    void Click();
    NotifyEvent OnClick;

private:
    QTextEdit* box_;
    QColor color_{Qt::black};
};

}  // namespace pallix
