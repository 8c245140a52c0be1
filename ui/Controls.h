#pragma once
// The plain controls of the forms: labels, buttons, edits, memos, lists,
// combo boxes, group boxes, panels, progress bars and the tab strip. Text
// goes in and out as wide text.

#include <functional>
#include <string>
#include <vector>

#include "ui/Control.h"

class QLabel;
class QPushButton;
class QLineEdit;
class QTextEdit;
class QListWidget;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QTabBar;
class QCheckBox;

namespace pallix {

enum class Alignment { Left, Center, Right };

class Label : public Control {
public:
    explicit Label(Parent parent, std::u16string_view caption = {});
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);
    // A label that sizes itself to its text (the default, as designed).
    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }
    void SetAlignment(Alignment alignment);
    void SetWordWrap(bool wrap);
    void SetTransparent(bool transparent);

protected:
    void FontChosen() override { AdjustSize(); }

private:
    void AdjustSize();
    QLabel* label_;
    bool autoSize_ = true;
};

class Button : public Control {
public:
    explicit Button(Parent parent, std::u16string_view caption = {});
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);
    // A wrapping caption breaks at blanks onto as many lines as the button's
    // width needs, centred both ways; an unwrapped one stays on one line.
    bool WordWrap() const { return wrap_; }
    void SetWordWrap(bool wrap);
    // The text as drawn (without the "&" marks of the shortcut letter).
    std::u16string ShownText() const;
    // A caption longer than the button takes a second line (breaking at
    // blanks) and, where even that does not fit, a smaller type of the
    // button's font, down to `minPoints`, rather than being cut (on by
    // default). Fitted again whenever the caption, the font or the button's
    // size changes.
    void SetFitCaption(bool fit, double minPoints = 6.5);
    void SetDefault(bool isDefault);
    // Runs OnClick as a press of the button does (only while enabled).
    void Click();
    NotifyEvent OnClick;

protected:
    void FontChosen() override { Fit(); }

private:
    void ShowCaption();
    void Fit();
    QPushButton* button_;
    QLabel* face_ = nullptr;  // draws a wrapping caption
    std::u16string caption_;
    bool wrap_ = false;        // the form's choice
    bool fit_ = true;
    bool fitWrapped_ = false;  // the fit took a second line
    double fitMinPoints_ = 6.5;
};

class Edit : public Control {
public:
    explicit Edit(Parent parent, std::u16string_view text = {});
    std::u16string Text() const;
    void SetText(std::u16string_view text);
    void SetMaxLength(int length);
    void SetReadOnly(bool readOnly);
    void SetPasswordChar(char16_t mask);  // 0: plain text
    void SetAlignment(Alignment alignment);
    void SelectAll();
    // Only the digits 0 to 9 can be typed or pasted.
    void SetDigitsOnly(bool digitsOnly);
    // Runs on every change of the text, by the user or by SetText.
    NotifyEvent OnChange;
    // Runs on a double click in the edit.
    NotifyEvent OnDblClick;
    // Runs OnDblClick as a double click does.
    void DoubleClick();

private:
    QLineEdit* edit_;
};

class Memo : public Control {
public:
    explicit Memo(Parent parent);
    // The memo's lines.
    std::vector<std::u16string> Lines() const;
    void SetLines(const std::vector<std::u16string>& lines);
    void AddLine(std::u16string_view line);
    void Clear();
    int LineCount() const;
    std::u16string Text() const;
    void SetText(std::u16string_view text);
    void SetReadOnly(bool readOnly);
    void SetVerticalScrollBar(bool shown);
    void SetWordWrap(bool wrap);
    NotifyEvent OnChange;

private:
    QTextEdit* memo_;
};

class ListBox : public Control {
public:
    explicit ListBox(Parent parent);
    int Count() const;
    std::u16string Item(int index) const;
    std::vector<std::u16string> Items() const;
    void SetItems(const std::vector<std::u16string>& items);
    void AddItem(std::u16string_view item);
    // Adds `text` as one or more entries, each as wide as the list shows
    // without scrolling sideways (broken as BreakLines breaks it).
    void AddWrappedItem(std::u16string_view text);
    // The width an entry's text has in the list without scrolling
    // sideways, with room kept for the list's vertical scroll bar.
    int TextRoom() const;
    void InsertItem(int index, std::u16string_view item);
    void DeleteItem(int index);
    void Clear();
    // The focused item, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetMultiSelect(bool multi);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    void SetSorted(bool sorted);
    // The entry under a point of the list (OnMouseDown's x, y); -1 for none.
    int ItemAtPos(int x, int y) const;
    // For tests and for code: a mouse press on entry `index` (OnMouseDown,
    // then the list moves its focus there and runs OnClick).
    void PressItem(int index);
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;

protected:
    QListWidget* list_;
};

class CheckListBox : public ListBox {
public:
    explicit CheckListBox(Parent parent);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    // Runs when the user changes an item's check mark.
    std::function<void(int index)> OnClickCheck;

private:
    bool settingCheck_ = false;
};

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public Control {
public:
    explicit ComboBox(Parent parent, ComboStyle style = ComboStyle::DropDownList);
    int Count() const;
    std::u16string Item(int index) const;
    std::vector<std::u16string> Items() const;
    void SetItems(const std::vector<std::u16string>& items);
    void AddItem(std::u16string_view item);
    void Clear();
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::u16string Text() const;
    void SetText(std::u16string_view text);
    // Runs when the user picks an item or edits the text (not from code).
    NotifyEvent OnChange;
    // Runs only when the user picks an entry of the list, not for typed text.
    NotifyEvent OnSelect;
    // For tests and for code: the user picks entry `index` (OnSelect, OnChange).
    void Choose(int index);
    // The width at which the box shows its widest entry whole.
    int WidthForItems() const;

private:
    QComboBox* combo_;
};

class CheckBox : public Control {
public:
    explicit CheckBox(Parent parent, std::u16string_view caption = {});
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);
    bool Checked() const;
    // A change of state, by the user or from code, runs OnClick.
    void SetChecked(bool checked);
    // Acts as a click of the user (toggles, only while enabled).
    void Click();
    NotifyEvent OnClick;

private:
    QCheckBox* box_;
};

class GroupBox : public Control {
public:
    explicit GroupBox(Parent parent, std::u16string_view caption = {});
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);
    // Where the letters of the caption end, from the box's top (0 without
    // a caption): a script with taller lines or marks below reaches lower
    // than the frame's line.
    int CaptionBottom() const;

private:
    QGroupBox* box_;
};

// A raised panel; its caption is drawn centred behind its controls.
class Panel : public Control {
public:
    explicit Panel(Parent parent, std::u16string_view caption = {});
    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);

private:
    QLabel* panel_;
};

class ProgressBar : public Control {
public:
    explicit ProgressBar(Parent parent);
    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int min);
    void SetMax(int max);
    void SetPosition(int position);  // kept within Min..Max
    int Step = 10;
    void StepIt();                   // Position + Step, wrapping to Min past Max
    void StepBy(int delta);

private:
    QProgressBar* bar_;
};

// The tab strip: captions only; the pages under it are separate forms.
// Setting TabIndex from code runs no handler. A click on another tab first
// asks OnChanging (which may refuse), then changes the index, then runs
// OnChange.
class TabControl : public Control {
public:
    explicit TabControl(Parent parent);
    ~TabControl() override;
    std::vector<std::u16string> Tabs() const;
    void SetTabs(const std::vector<std::u16string>& captions);
    int TabCount() const;
    int TabIndex() const;
    void SetTabIndex(int index);
    // Acts as a click on tab `index`; returns true when the tab changed.
    bool SelectTab(int index);

    std::function<void(bool& allowChange)> OnChanging;
    NotifyEvent OnChange;

private:
    class Bar;
    QTabBar* bar_;
};

}  // namespace pallix
