/*
 * Builds menus out of MenuItem objects and checks them from two sides: the item's own state and
 * the QAction that Qt displays for it. An item joins its parent on construction, so the tree
 * follows from the parent passed to each constructor. Clicks are simulated with Click(), and
 * handlers append to a log whose text proves both which handlers ran and in what order. The last
 * two tests cover separators, whose display depends on the items around them and is worked out
 * again when one of those is hidden or shown.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>

#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Menu.h"

namespace pallix {
namespace {

// A form with a two-level menu, shared by the first three tests. Each item takes a reference to
// its parent, so the declaration order matters: a parent must stand above its items, and is then
// also destroyed after them.
struct Window : Form {
    MainMenu MainMenu1{*this};
    MenuItem Settings{MainMenu1, u"&Settings", "Settings"};
    MenuItem Communication1{Settings, u"&Communication Settings A", "Communication1"};
    MenuItem Comport11{Communication1, u"Com port &1"};
    MenuItem Comport21{Communication1, u"Com port &2"};
    MenuItem Comport31{Communication1, u"Com port &3"};
    MenuItem Separator{Settings, u"-"};
    MenuItem Exit1{Settings, u"E&xit"};
    std::string log;

    Window() {
        for (MenuItem* item : {&Comport11, &Comport21, &Comport31}) {
            item->SetRadioItem(true);
            item->AutoCheck = true;
            item->GroupIndex = 50;
            // The tag is read when the item is clicked, not here, so it may be assigned after this
            // loop. The pointer is captured by value because the loop variable is gone by then.
            item->OnClick = [this, item] { log += "port" + std::to_string(item->Tag) + ";"; };
        }
        Comport11.Tag = 1;
        Comport21.Tag = 2;
        Comport31.Tag = 3;
        Settings.OnClick = [this] { log += "open;"; };
        Exit1.OnClick = [this] { log += "exit;"; };
    }
};

TEST(Menu, ItemsFormATreeOnTheBar) {
    Window w;
    // Count covers direct items only: the bar has one, and Settings has three, without the ports
    // one level further down.
    ASSERT_EQ(w.MainMenu1.Count(), 1);
    EXPECT_EQ(w.MainMenu1.Bar()->actions().size(), 1);
    EXPECT_EQ(w.MainMenu1.Bar()->actions()[0]->text(), "&Settings");
    EXPECT_EQ(w.Settings.Count(), 3);
    EXPECT_EQ(w.Communication1.Count(), 3);
    EXPECT_EQ(w.Communication1.Name, "Communication1");
    EXPECT_NE(w.Communication1.Action()->menu(), nullptr) << "an item with items is a submenu";
    EXPECT_EQ(w.Exit1.Action()->menu(), nullptr);
    EXPECT_TRUE(w.Separator.Action()->isSeparator());
    EXPECT_EQ(w.Comport21.ParentItem(), &w.Communication1);
}

TEST(Menu, RadioItemsOfAGroupCheckOneAtATime) {
    Window w;
    w.Comport11.SetChecked(true);
    // One click does three things: it checks port 3 through AutoCheck, clears port 1 in the same
    // group and runs the handler.
    w.Comport31.Click();
    EXPECT_FALSE(w.Comport11.Checked());
    EXPECT_TRUE(w.Comport31.Checked());
    EXPECT_TRUE(w.Comport31.Action()->isChecked());
    w.Comport21.SetChecked(true);
    EXPECT_FALSE(w.Comport31.Checked());
    // Checking by code changes the marks but runs no handler, so only the click is in the log.
    EXPECT_EQ(w.log, "port3;");

    // A different group is left alone.
    w.Comport11.GroupIndex = 7;
    w.Comport11.SetChecked(true);
    EXPECT_TRUE(w.Comport21.Checked());
}

TEST(Menu, DisabledItemsDoNothingAndPlainItemsKeepTheirMark) {
    Window w;
    w.Exit1.SetEnabled(false);
    w.Exit1.Click();
    EXPECT_EQ(w.log, "");
    EXPECT_FALSE(w.Exit1.Action()->isEnabled());
    w.Exit1.SetEnabled(true);
    w.Exit1.Click();
    w.Exit1.Click();
    EXPECT_FALSE(w.Exit1.Checked()) << "no auto-check: clicking does not toggle";
    w.Exit1.SetVisible(false);
    EXPECT_FALSE(w.Exit1.Action()->isVisible());
    // An item with a submenu reports its opening through the same OnClick as a plain item.
    w.Settings.Click();  // the menu opens
    w.Communication1.SetCaption(u"&Communication Settings");
    EXPECT_EQ(w.Communication1.Action()->text(), "&Communication Settings");
    // The click made while the item was disabled left nothing; the two after enabling did.
    EXPECT_EQ(w.log, "exit;exit;open;");
}

TEST(Menu, SeparatorsShowNoTextAndOnlyBetweenVisibleItems) {
    struct Case {
        std::string layout;  // i: item, h: hidden item, -: separator
        std::string shown;   // the lines shown, in order
    };
    // In "i-h-i" the hidden item leaves two lines next to each other, so one is dropped. In "hh-i"
    // the line would come first, and in "i-hh" last, so neither shows.
    const Case cases[] = {
        {"i-i", "i-i"},        {"i--i", "i-i"},       {"i-h-i", "i-i"},   {"-i-i-", "i-i"},
        {"i-hh", "i"},         {"hh-i", "i"},         {"i-h-i-i", "i-i-i"}, {"h-h", ""},
    };
    for (const Case& c : cases) {
        Form form;
        MainMenu bar(form);
        MenuItem tools(bar, u"&Tools");
        // The items live on the heap so that their addresses stay put while the vector grows.
        // Declared last, they are destroyed before the menu they belong to.
        std::vector<std::unique_ptr<MenuItem>> items;
        for (char kind : c.layout) {
            items.push_back(std::make_unique<MenuItem>(tools, kind == '-' ? u"-" : u"Item"));
            if (kind == 'h') items.back()->SetVisible(false);
        }
        std::string shown;
        // Shown() is the outcome after tidying, so a separator nobody hid can still be skipped
        // here.
        for (const auto& item : items) {
            if (!item->Shown()) continue;
            shown += item->IsSeparator() ? '-' : 'i';
            if (item->IsSeparator()) {
                EXPECT_TRUE(item->Action()->text().isEmpty()) << c.layout;
            }
        }
        EXPECT_EQ(shown, c.shown) << c.layout;
    }
}

TEST(Menu, HidingAndShowingAnItemTidiesItsSeparators) {
    Form form;
    MainMenu bar(form);
    MenuItem tools(bar, u"&Tools");
    MenuItem getForecast(tools, u"Get Forecast");
    MenuItem line1(tools, u"-");
    MenuItem upgrades(tools, u"Device Upgrades");
    MenuItem line2(tools, u"-");
    MenuItem test(tools, u"Communication Test");
    // With the middle item hidden the two lines meet, and the first of them is the one that stays.
    upgrades.SetVisible(false);
    EXPECT_TRUE(line1.Shown());
    EXPECT_FALSE(line2.Shown()) << "two lines in a row show as one";
    test.SetVisible(false);
    EXPECT_FALSE(line1.Shown()) << "no line at the bottom";
    // The lines return by themselves once items stand between and after them, although nothing
    // here makes a separator visible.
    upgrades.SetVisible(true);
    test.SetVisible(true);
    EXPECT_TRUE(line1.Shown());
    EXPECT_TRUE(line2.Shown());
}

}  // namespace
}  // namespace pallix
