#pragma once
// The main menu bar and its items. An item with items of its own is a
// submenu; choosing a plain item runs its OnClick, opening a submenu (or a
// menu of the bar) runs the submenu's OnClick first, as the window
// library's opening event. A caption of "-" makes a separator line, shown
// only where visible items stand on both sides of it.

#include <string>
#include <vector>

#include "ui/Control.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace pallix {

class Form;
class MenuItem;

class MainMenu {
public:
    explicit MainMenu(Form& form);
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    QMenuBar* Bar() const { return bar_; }
    int Count() const { return static_cast<int>(items_.size()); }
    MenuItem& Item(int index) const { return *items_.at(static_cast<std::size_t>(index)); }

private:
    friend class MenuItem;
    Form& form_;
    QMenuBar* bar_;
    std::vector<MenuItem*> items_;
};

class MenuItem {
public:
    MenuItem(MainMenu& menu, std::u16string_view caption, std::string name = {});
    MenuItem(MenuItem& parent, std::u16string_view caption, std::string name = {});
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    std::u16string Caption() const { return caption_; }
    void SetCaption(std::u16string_view caption);
    bool Checked() const { return checked_; }
    // Checking a radio item unchecks the radio items of its group among
    // its siblings.
    void SetChecked(bool checked);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool RadioItem() const { return radio_; }
    void SetRadioItem(bool radio);

    bool AutoCheck = false;  // clicking checks (radio) or toggles the item
    int GroupIndex = 0;
    int Tag = 0;
    std::string Name;        // the component name
    NotifyEvent OnClick;

    // As the user choosing the item (or opening the submenu): auto-check,
    // then OnClick. Does nothing while the item is disabled.
    void Click();

    int Count() const { return static_cast<int>(items_.size()); }
    MenuItem& Item(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    MenuItem* ParentItem() const { return parent_; }
    bool IsSeparator() const { return caption_ == u"-"; }
    // Whether the item shows in its menu: visible, and for a separator
    // also standing between two visible items with no other line between.
    bool Shown() const;
    // The action standing for the item in its parent menu.
    QAction* Action() const;

private:
    friend class MainMenu;
    MenuItem(std::u16string_view caption, std::string name);
    QWidget* Container() const;
    void Attach(QWidget* container);
    void AddChild(MenuItem& child);
    void RemoveChild(MenuItem& child);
    void TidySeparators();
    void Apply();

    MainMenu* owner_ = nullptr;
    MenuItem* parent_ = nullptr;
    std::vector<MenuItem*> items_;
    QMenu* menu_;
    QAction* plain_;
    bool submenu_ = false;
    std::u16string caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool radio_ = false;
};

}  // namespace pallix
