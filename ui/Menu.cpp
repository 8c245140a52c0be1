/*
 * Builds the menu bar and its items on Qt. An item holds both a plain action and a menu, and
 * Action() tells which of the two stands in the parent; the first child switches a plain item over
 * to its menu. Setters store the state and let Apply() write it to both actions, after which the
 * parent works out its separator lines again. Clicks from Qt and from the program meet in Click().
 * Items and menus know each other by plain pointers, so the destructors unhook both sides.
 */
#include "ui/Menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <utility>

#include "ui/Form.h"
#include "ui/QtText.h"

namespace pallix {

MainMenu::MainMenu(Form& form) : form_(form), bar_(new QMenuBar) {
    bar_->setNativeMenuBar(false);
    form.SetMenuBar(bar_);
}

MainMenu::~MainMenu() {
    // Items are not deleted here and may outlive the bar; without this their destructors would
    // reach into a list that is gone.
    for (MenuItem* item : items_) item->owner_ = nullptr;
    form_.SetMenuBar(nullptr);
    delete bar_;
}

MenuItem::MenuItem(std::u16string_view caption, std::string name)
    : Name(std::move(name)), menu_(new QMenu), plain_(new QAction), caption_(caption) {
    QObject::connect(plain_, &QAction::triggered, [this] { Click(); });
    // Qt signals this before the menu appears, so the handler can still change the items about to
    // be shown.
    QObject::connect(menu_, &QMenu::aboutToShow, [this] { Click(); });
}

MenuItem::MenuItem(MainMenu& menu, std::u16string_view caption, std::string name)
    : MenuItem(caption, std::move(name)) {
    owner_ = &menu;
    submenu_ = true;  // the bar shows menus only
    menu.items_.push_back(this);
    menu.bar_->addAction(menu_->menuAction());
    Apply();
}

MenuItem::MenuItem(MenuItem& parent, std::u16string_view caption, std::string name)
    : MenuItem(caption, std::move(name)) {
    parent.AddChild(*this);
    Apply();
}

MenuItem::~MenuItem() {
    // Children are detached, not deleted, so that a child destroyed later does not call
    // RemoveChild() on this item.
    for (MenuItem* child : items_) child->parent_ = nullptr;
    if (parent_ != nullptr) parent_->RemoveChild(*this);
    if (owner_ != nullptr) {
        auto& siblings = owner_->items_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    delete plain_;
    delete menu_;
}

QAction* MenuItem::Action() const { return submenu_ ? menu_->menuAction() : plain_; }

void MenuItem::AddChild(MenuItem& child) {
    child.parent_ = this;
    items_.push_back(&child);
    menu_->addAction(child.Action());
    TidySeparators();
    if (!submenu_) {
        // The item becomes a submenu: its menu takes the plain action's place.
        submenu_ = true;
        if (parent_ != nullptr) {
            // The plain action marks the place, so the menu goes in before it is removed; the
            // other way round the submenu would land at the end.
            parent_->menu_->insertAction(plain_, menu_->menuAction());
            parent_->menu_->removeAction(plain_);
        }
        Apply();
    }
}

void MenuItem::RemoveChild(MenuItem& child) {
    items_.erase(std::remove(items_.begin(), items_.end(), &child), items_.end());
    menu_->removeAction(child.Action());
    TidySeparators();
}

void MenuItem::TidySeparators() {
    // As the window library reduces lines: no separator at the top or the
    // bottom of a menu, and one only between two runs of visible items.
    bool itemAbove = false;
    MenuItem* pending = nullptr;
    // With "-", Open, "-", "-", Exit, "-" only the second line shows: the first has no item above,
    // the third finds one already pending, and the last never meets an item below.
    for (MenuItem* child : items_) {
        if (child->IsSeparator()) {
            child->Action()->setVisible(false);
            if (child->visible_ && itemAbove && pending == nullptr) pending = child;
        } else if (child->visible_) {
            if (pending != nullptr) pending->Action()->setVisible(true);
            pending = nullptr;
            itemAbove = true;
        }
    }
}

bool MenuItem::Shown() const { return Action()->isVisible(); }

void MenuItem::Apply() {
    const QString text = IsSeparator() ? QString() : ToQ(caption_);
    const bool checkable = checked_ || AutoCheck || radio_;
    for (QAction* action : {plain_, menu_->menuAction()}) {
        action->setSeparator(IsSeparator());
        action->setText(text);
        action->setEnabled(enabled_);
        action->setVisible(visible_);
        action->setCheckable(checkable);
        action->setChecked(checked_);
    }
    menu_->setTitle(text);
    // The loop above shows a separator by visible_ alone; the parent's pass then hides it again
    // where it has no neighbours.
    if (parent_ != nullptr) parent_->TidySeparators();
}

void MenuItem::SetCaption(std::u16string_view caption) {
    caption_ = caption;
    Apply();
}

void MenuItem::SetChecked(bool checked) {
    // Applied even when nothing changed, since Qt may have flipped its own mark and AutoCheck is a
    // plain field that takes effect only here.
    if (checked_ == checked) {
        Apply();
        return;
    }
    checked_ = checked;
    Apply();
    if (checked && radio_) {
        const std::vector<MenuItem*>* siblings = parent_ != nullptr ? &parent_->items_
                                                 : owner_ != nullptr ? &owner_->items_
                                                                     : nullptr;
        if (siblings == nullptr) return;
        // The nested call passes false, so it stops after one sibling and does not start a round
        // of its own.
        for (MenuItem* sibling : *siblings)
            if (sibling != this && sibling->radio_ && sibling->GroupIndex == GroupIndex) sibling->SetChecked(false);
    }
}

void MenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Apply();
}

void MenuItem::SetVisible(bool visible) {
    visible_ = visible;
    Apply();
}

void MenuItem::SetRadioItem(bool radio) {
    radio_ = radio;
    Apply();
}

void MenuItem::Click() {
    if (!enabled_) return;
    // Choosing a checked radio item again leaves it checked. The handler runs last and so sees the
    // new state.
    if (AutoCheck) SetChecked(radio_ ? true : !checked_);
    Apply();  // a click of Qt's own toggles the check mark: put ours back
    RunHandler(OnClick);
}

}  // namespace pallix
