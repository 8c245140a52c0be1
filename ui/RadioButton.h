#pragma once
// A radio button. Buttons with the same parent form one group: checking
// one unchecks the others.

#include <string>

#include "ui/Control.h"

class QRadioButton;

namespace pallix {

class RadioButton : public Control {
public:
    RadioButton(Parent parent, std::u16string_view caption);
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);
    bool Checked() const;
    void SetChecked(bool checked);
    NotifyEvent OnClick;

private:
    QRadioButton* radio_;
};

}  // namespace pallix
