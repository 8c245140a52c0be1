/*
 * Wraps Qt's radio button as a control. Buttons under the same parent widget exclude one another,
 * and the handler follows clicks, not SetChecked().
 */
#include "ui/RadioButton.h"

#include <QRadioButton>

#include "ui/QtText.h"

namespace pallix {

RadioButton::RadioButton(Parent parent, std::u16string_view caption)
    : Control(new QRadioButton(ToQ(caption), parent.Widget())), radio_(static_cast<QRadioButton*>(Widget())) {
    radio_->setAutoExclusive(true);
    // Qt sends this signal also when the button was checked already.
    QObject::connect(radio_, &QRadioButton::clicked, [this] { RunHandler(OnClick); });
}

std::u16string RadioButton::Caption() const { return FromQ(radio_->text()); }
void RadioButton::SetCaption(std::u16string_view caption) { radio_->setText(ToQ(caption)); }
bool RadioButton::Checked() const { return radio_->isChecked(); }

void RadioButton::SetChecked(bool checked) {
    if (!checked && radio_->isChecked()) {
        // An exclusive button cannot be unchecked by itself.
        radio_->setAutoExclusive(false);
        radio_->setChecked(false);
        // Switched back on so that checking another button clears this one again; until then the
        // group may have none checked.
        radio_->setAutoExclusive(true);
        return;
    }
    radio_->setChecked(checked);
}

}  // namespace pallix
