// The warmer profile dialog opened from the Product Mix page's warmer type
// column: limits, validation, stored profiles and Save, on the offscreen
// platform with scripted answers.

#include "PlanningTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <memory>

#include "core/LangTrans.h"
#include "planning/forms/HotAirWarmer.h"
#include "planning/forms/TProductMix.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "tests/ui/KeyboardTestSupport.h"

namespace pallix {
namespace {

using testing_support::EmptyAllPhuSlots;
using testing_support::PlanningTest;
using testing_support::StoreProduct;
using testing_support::WarmerProduct;

class WarmerDialogTest : public PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.caption) << " / " << WideToUtf8(r.text);
        };
        OverrideProgramPathForTesting(dir_ / "PCPallix");
        Settings(true, false, true);
        Forecast().SetHalfHourCount(48);
        Forecast().FillHalfHourLabels(true);
        EmptyAllPhuSlots();
        Product(0, 0, u"PATTY", u"Duke IRHS", 180, 0, 10, 4);
        Product(0, 1, u"NUGGET", u"PC Dual Temp", 170, 160, 20, 5);
        Product(0, 2, u"FRIES", u"Merco", 190, 0, 7, 3);
        Product(0, 3, u"EGG", u"Duke/PC PHU", 0, 0, 12, 2);
        Product(0, 4, u"ODD", u"Something", 0, 0, 12, 2);
        // A product that crosses from day part 1 into day part 2, at the
        // same slot; after a read-back both POS names are empty.
        Product(0, 5, u"BACON", u"Duke IRHS", 170, 0, 30, 6);
        Product(1, 5, u"BACON", u"Duke IRHS", 170, 0, 30, 6);
        Forecast().SetCrossOverDayPart1(5, u"X");
        Forecast().SetCrossOverDayPart2(5, u"X");
        Product(1, 0, u"OTHER", u"Duke IRHS", 160, 0, 25, 5);
        Make();
    }
    void TearDown() override {
        dialog_.reset();
        page_.reset();
        OverrideProgramPathForTesting({});
        PlanningTest::TearDown();
    }
    void Settings(bool dualTemp, bool celsius, bool editsEnabled) {
        WriteAll(dir_ / "PCPallix.ini", std::string("[Dual Temp PHU]\r\nSetting=") + (dualTemp ? "1" : "0") +
                                            "\r\n[Temperature]\r\nSetting=" + (celsius ? "1" : "0") +
                                            "\r\n[Warmer Type]\r\nSetting=" + (editsEnabled ? "1" : "0") + "\r\n");
    }
    void Make() {
        dialog_.reset();
        page_ = std::make_unique<TProductMix>();
        dialog_ = std::make_unique<THotAirWarmerForm>();
        page_->SetWarmerDialog(dialog_.get());
        ShowDayPart(0);
    }
    static void Product(int dp, int16_t i, std::u16string_view name, std::u16string_view type, int16_t temp,
                        int16_t lower, int16_t hold, int16_t cook) {
        ProductSlot p = WarmerProduct(name, type, temp, lower, hold, cook);
        p.MaxPerPan = 5;
        p.MinPerPan = 1;
        StoreProduct(dp, i, p);
    }
    void ShowDayPart(int dp) {
        MainWindowSettings().SetCurrentDayPart(Msg(static_cast<uint16_t>(dp)));
        page_->FormShow();
    }
    // A press in the warmer type cell of product `i` of the shown grid.
    void Press(int i) {
        StringGrid& g = page_->ShownGrid();
        ASSERT_TRUE(g.SelectCell(TProductMix::kWarmerCol, i + 1));
        page_->WarmerColumnPress(page_->ShownDayPart(), ColumnX(TProductMix::kWarmerCol));
    }
    // The middle of a column of the shown grid, in pixels from its left edge.
    int ColumnX(int col) {
        StringGrid& g = page_->ShownGrid();
        return g.CellLeft(col) + g.ColWidth(col) / 2;
    }
    void Enter(THotAirWarmerForm::LabeledEdit& e, std::u16string_view text) {
        e.SetText(text);
        e.Field.SendKeyDown(VK_RETURN);
    }
    void Profiles(const std::string& lines) {
        WriteAll(dir_ / "Product_Profiles.csv", "Type,Name,Note,Hold,Cook,Temp,Lid,Turbo\r\n" + lines);
    }
    THotAirWarmerForm& D() { return *dialog_; }

    ScriptedModal modal_;
    std::unique_ptr<TProductMix> page_;
    std::unique_ptr<THotAirWarmerForm> dialog_;
};

TEST_F(WarmerDialogTest, OpensOnTheProductsTypeAndClosesOnTheNextPress) {
    Press(0);
    ASSERT_TRUE(D().Enabled());
    EXPECT_TRUE(D().Visible());
    EXPECT_EQ(D().Width(), 396);
    EXPECT_EQ(D().hotWarmerSelect.TabIndex(), 1);
    EXPECT_EQ(D().WarmerTypeName, u"Duke IRHS");
    EXPECT_EQ(D().Label1.Caption(), u"PATTY");
    EXPECT_EQ(D().Label2.Caption(), u"Hold Time: 10");
    EXPECT_EQ(D().LabeledEdit1.Text(), u"180");
    EXPECT_EQ(D().LabeledEdit1.EditLabel.Caption(), u"Temperature(F)");
    EXPECT_TRUE(D().LabeledEdit2.Field.Visible());
    EXPECT_FALSE(D().LabeledEdit9.Field.Visible());
    EXPECT_TRUE(D().loadNewProfile.Enabled());
    page_->WarmerColumnPress(0, ColumnX(TProductMix::kWarmerCol));
    EXPECT_FALSE(D().Enabled());
    EXPECT_FALSE(D().Visible());
    // Outside the column nothing opens.
    page_->WarmerColumnPress(0, ColumnX(TProductMix::kPattiesCol));
    EXPECT_FALSE(D().Enabled());
    page_->WarmerColumnPress(0, ColumnX(TProductMix::kNameCol));
    EXPECT_FALSE(D().Enabled());
}

// The mouse on a fresh page: every press on a warmer type cell opens or
// closes the dialog; that column never takes a text editor, nor typing.
TEST_F(WarmerDialogTest, EveryPressOnAWarmerTypeCellOpensOrClosesTheDialog) {
    page_->Show();
    for (const int dp : {0, 1}) {
        ShowDayPart(dp);
        StringGrid& g = page_->ShownGrid();
        for (int press = 1; press <= 4; ++press) {
            g.ClickCell(TProductMix::kWarmerCol, 1);
            EXPECT_EQ(D().Enabled(), press % 2 == 1) << "day part " << dp + 1 << ", press " << press;
            EXPECT_EQ(D().Visible(), press % 2 == 1) << "day part " << dp + 1 << ", press " << press;
            EXPECT_FALSE(g.EditorMode()) << "day part " << dp + 1 << ", press " << press;
        }
        g.DoubleClickCell(TProductMix::kWarmerCol, 2);
        EXPECT_FALSE(g.EditorMode()) << "double click, day part " << dp + 1;
        D().cancelButtonClick();
        ASSERT_EQ(g.Row(), 2);
        const std::u16string type = g.Cell(TProductMix::kWarmerCol, 2);
        for (const uint16_t key : {uint16_t{'D'}, uint16_t{'M'}, uint16_t{VK_RETURN}}) {
            g.SendKeyDown(key);
            EXPECT_FALSE(g.EditorMode()) << "key " << key;
            EXPECT_EQ(g.Row(), 2) << "key " << key;
            EXPECT_EQ(g.Col(), TProductMix::kWarmerCol) << "key " << key;
        }
        EXPECT_EQ(g.Cell(TProductMix::kWarmerCol, 2), type);
        // Enter opened the dialog, as a press does; Enter again closes it.
        EXPECT_TRUE(D().Visible()) << "Enter, day part " << dp + 1;
        g.SendKeyDown(VK_RETURN);
        EXPECT_FALSE(D().Visible()) << "Enter again, day part " << dp + 1;
    }
}

// The dialog takes the keyboard when it opens, by Enter on a warmer type
// cell or by a press there: Escape is its Cancel and gives the keyboard back
// to the grid. Load Profile hands the keyboard to the list, where Enter
// chooses a profile and Escape closes the list only.
TEST_F(WarmerDialogTest, TheDialogTakesTheKeyboard) {
    page_->Show();
    QApplication::setActiveWindow(page_->Window());
    const auto key = [](Qt::Key k) { ASSERT_TRUE(test::PressAndRelease(k)) << "the keyboard is nowhere"; };
    const auto keyboardIn = [](const Control& control) { return test::HasKeyboard(control.Widget()); };
    StringGrid& g = page_->ShownGrid();
    ASSERT_TRUE(g.SelectCell(TProductMix::kWarmerCol, 1));
    g.SetFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(D().Visible());
    EXPECT_EQ(D().Label1.Caption(), u"PATTY");
    EXPECT_TRUE(keyboardIn(D().LabeledEdit1.Field));
    key(Qt::Key_Escape);
    EXPECT_FALSE(D().Visible());
    EXPECT_TRUE(keyboardIn(g));

    Profiles("D,Crisp,x,40,8,190,1,2,3,20,4,30,y,10,5\r\n");
    Press(0);
    QApplication::processEvents();
    ASSERT_TRUE(D().Visible());
    EXPECT_TRUE(keyboardIn(D().LabeledEdit1.Field));
    D().loadNewProfile.SetFocus();
    key(Qt::Key_Return);
    ASSERT_EQ(D().Width(), 572);
    EXPECT_TRUE(keyboardIn(D().ProductProfilesListBox));
    key(Qt::Key_Escape);
    EXPECT_EQ(D().Width(), 396);
    EXPECT_TRUE(D().Visible());
    EXPECT_TRUE(keyboardIn(D().loadNewProfile));
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(D().Width(), 396);
    EXPECT_EQ(D().LabeledEdit1.Text(), u"190");
    EXPECT_TRUE(keyboardIn(D().loadNewProfile));
    key(Qt::Key_Escape);
    EXPECT_FALSE(D().Visible());
    EXPECT_TRUE(keyboardIn(g));
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(0), 180) << "Escape keeps nothing";
}

TEST_F(WarmerDialogTest, FieldsShownByType) {
    Press(3);  // Duke/PC PHU
    EXPECT_EQ(D().hotWarmerSelect.TabIndex(), 0);
    EXPECT_FALSE(D().LabeledEdit1.Field.Visible());
    EXPECT_FALSE(D().Label6.Visible());
    EXPECT_FALSE(D().loadNewProfile.Enabled());
    D().cancelButtonClick();
    Press(4);  // a type none of the four: the first tab, no product name
    EXPECT_EQ(D().hotWarmerSelect.TabIndex(), 0);
    EXPECT_EQ(D().Label1.Caption(), u" ");
    D().cancelButtonClick();
    Press(1);  // PC Dual Temp
    EXPECT_EQ(D().hotWarmerSelect.TabIndex(), 3);
    EXPECT_EQ(D().LabeledEdit1.EditLabel.Caption(), u"Upper");
    EXPECT_EQ(D().LabeledEdit1.Field.Width(), 57);
    EXPECT_TRUE(D().LabeledEdit9.Field.Visible());
    EXPECT_EQ(D().LabeledEdit9.Text(), u"160");
    EXPECT_FALSE(D().LabeledEdit2.Field.Visible());
    EXPECT_FALSE(D().Label6.Visible());
}

TEST_F(WarmerDialogTest, DualTempProductWithoutItsTabOpensOnTheFirst) {
    Settings(false, false, true);
    Make();
    Press(1);
    EXPECT_TRUE(D().Visible());
    EXPECT_EQ(D().hotWarmerSelect.TabCount(), 3);
    EXPECT_EQ(D().hotWarmerSelect.TabIndex(), 0);
    EXPECT_EQ(D().WarmerTypeName, u"Duke/PC PHU");
}

TEST_F(WarmerDialogTest, TemperatureLimitsInFahrenheitAndCelsius) {
    Press(0);
    Enter(D().LabeledEdit1, u"250");
    EXPECT_EQ(D().LabeledEdit1.Text(), u"230");
    EXPECT_EQ(D().UpperTempF, 230);
    Enter(D().LabeledEdit1, u"120");
    EXPECT_EQ(D().LabeledEdit1.Text(), u"140");
    D().cancelButtonClick();

    Settings(true, true, true);
    Make();
    Press(1);
    EXPECT_EQ(D().LabeledEdit1.Text(), u"77");  // 170 F
    Enter(D().LabeledEdit1, u"65");             // 149 F, below 150
    EXPECT_EQ(D().LabeledEdit1.Text(), u"65");
    EXPECT_EQ(D().UpperTempF, 150);
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(1), 150);
    Press(1);
    Enter(D().LabeledEdit1, u"66");
    EXPECT_EQ(D().LabeledEdit1.Text(), u"66");
    Enter(D().LabeledEdit9, u"200");  // 392 F, above 275
    EXPECT_EQ(D().LabeledEdit9.Text(), u"135");
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(1), 151);
    EXPECT_EQ(Forecast().GetLowerTemperatureDayPart1(1), 275);
}

TEST_F(WarmerDialogTest, PercentTurboAndPhaseTimeRules) {
    Press(0);  // hold time 10
    Enter(D().LabeledEdit2, u"45");
    EXPECT_EQ(D().LabeledEdit2.Text(), u"45");
    D().LabeledEdit2.Field.OnExit();  // leaving the field
    EXPECT_EQ(D().LabeledEdit2.Text(), u"40");
    Enter(D().LabeledEdit4, u"45");
    D().LabeledEdit4.Field.DoubleClick();
    EXPECT_EQ(D().LabeledEdit4.Text(), u"40");
    Enter(D().LabeledEdit3, u"60");
    EXPECT_EQ(D().LabeledEdit3.Text(), u"50");
    Enter(D().LabeledEdit8, u"3");
    EXPECT_EQ(D().LabeledEdit8.Text(), u"2");

    D().LabeledEdit6.SetText(u"7");
    Enter(D().LabeledEdit7, u"5");
    EXPECT_EQ(D().LabeledEdit6.Text(), u"5");
    EXPECT_EQ(D().LabelPhase3Time.Caption(), u"0");
    D().LabeledEdit6.SetText(u"4");
    Enter(D().LabeledEdit7, u"3");
    EXPECT_EQ(D().LabelPhase3Time.Caption(), u"3");
    Enter(D().LabeledEdit6, u"12");  // above the hold time
    EXPECT_EQ(D().LabeledEdit6.Text(), u"10");
    EXPECT_EQ(D().LabeledEdit7.Text(), u"0");
}

// The phase 3 time shown is the opened product's, and a loaded profile's.
TEST_F(WarmerDialogTest, PhaseThreeTimeIsThatOfTheProductShown) {
    Forecast().SetPhase1TimeDayPart1(5, 10);
    Forecast().SetPhase2TimeDayPart1(5, 5);
    Press(0);  // hold time 10, no phase times
    EXPECT_EQ(D().LabelPhase3Time.Caption(), u"10");
    Enter(D().LabeledEdit6, u"4");
    EXPECT_EQ(D().LabelPhase3Time.Caption(), u"6");
    D().cancelButtonClick();
    Press(5);  // hold time 30, phases 10 and 5
    EXPECT_EQ(D().LabelPhase3Time.Caption(), u"15");
    D().cancelButtonClick();
    Forecast().SetPhase1TimeDayPart1(5, 25);  // more than the hold time leaves nothing
    Press(5);
    EXPECT_EQ(D().LabelPhase3Time.Caption(), u"0");
    Profiles("D,Crisp,x,40,8,190,1,2,3,20,4,30,y,10,5\r\n");
    D().loadNewProfileClick();
    D().ProductProfilesListBox.PressItem(0);
    EXPECT_EQ(D().LabelPhase3Time.Caption(), u"33");
}

// A temperature the chosen type shows is saved within that type's limits,
// also when it was never typed: a product of another type brings 0.
TEST_F(WarmerDialogTest, SavedTemperaturesKeepTheLimitsOfTheTypeChosen) {
    Press(0);  // PATTY, Duke IRHS at 180, no lower temperature
    D().SelectType(3);  // PC Dual Temp
    EXPECT_EQ(D().LabeledEdit9.Text(), u"0");
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetWarmerTypeDayPart1(0), "PC Dual Temp");
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(0), 180);
    EXPECT_EQ(Forecast().GetLowerTemperatureDayPart1(0), 150);
    Press(3);  // EGG, Duke/PC PHU: no temperatures
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(3), 0) << "the type shows none";
    Press(3);
    D().SelectType(2);  // Merco
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(3), 140);
    EXPECT_EQ(Forecast().GetLowerTemperatureDayPart1(3), 0) << "Merco shows no lower temperature";
}

TEST_F(WarmerDialogTest, SaveStoresTheProfileAndWritesTheFormatFile) {
    Press(0);
    Enter(D().LabeledEdit1, u"200");
    D().LabeledEdit2.SetText(u"30");
    D().LabeledEdit6.SetText(u"4");
    D().LabeledEdit8.SetText(u"1");
    D().LabeledEdit5.SetText(u"");  // empty: the stored value stays
    Forecast().SetIdlePercentDayPart1(0, 7);
    D().saveButtonClick();
    EXPECT_FALSE(D().Visible());
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(0), 200);
    EXPECT_EQ(Forecast().GetPhase1PercentDayPart1(0), 30);
    EXPECT_EQ(Forecast().GetPhase1TimeDayPart1(0), 4);
    EXPECT_EQ(Forecast().GetIdlePercentDayPart1(0), 7);
    EXPECT_EQ(Forecast().GetTurboLidDayPart1(0), 1);
    EXPECT_EQ(page_->StringGrid1.Cell(TProductMix::kWarmerCol, 1), u"Duke IRHS");
    const std::string file = ReadAll(dir_ / "KPFormat.txt");
    EXPECT_NE(file.find(",PATTY,Duke IRHS,"), std::string::npos) << file.substr(0, 300);
    EXPECT_NE(file.find(",200,"), std::string::npos);
}

TEST_F(WarmerDialogTest, CancelStoresNothing) {
    Press(0);
    Enter(D().LabeledEdit1, u"200");
    D().cancelButtonClick();
    EXPECT_FALSE(D().Enabled());
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(0), 180);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "KPFormat.txt"));
}

TEST_F(WarmerDialogTest, ChangingTheDayPartOrLeavingThePageClosesTheDialog) {
    // The dialog edits one product of the day part it was opened on; the
    // same row of another day part is another product.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        ShowDayPart(0);
        Press(0);
        ASSERT_TRUE(D().Enabled());
        Enter(D().LabeledEdit1, u"200");
        if (way == 0) {
            page_->DayPartBtnClick();
        } else if (way == 1) {
            page_->StringGrid1.SendKeyDown(VK_F1);
        } else {
            page_->FormHide();
        }
        EXPECT_FALSE(D().Enabled());
        EXPECT_FALSE(D().Visible());
    }
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(0), 180);
    EXPECT_EQ(Forecast().GetTemperatureDayPart2(0), 160);
    EXPECT_EQ(Forecast().GetPallixNameDayPart2(0), u"OTHER");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "KPFormat.txt"));
}

TEST_F(WarmerDialogTest, HoldTextThatIsNotANumberTakesTheStoredTime) {
    page_->StringGrid1.SetCell(TProductMix::kHoldTimeCol, 1, u"1x");
    Press(0);
    EXPECT_EQ(D().HoldTime, 10);
    EXPECT_EQ(D().HoldTimeText, u"10");
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetHoldTimeDayPart1(0), 10);
    EXPECT_EQ(page_->StringGrid1.Cell(TProductMix::kHoldTimeCol, 1), u"10");
}

TEST_F(WarmerDialogTest, TimesTheCellCouldNotCommitTakeTheStoredTimes) {
    // Typed over and not committed: beyond 660 minutes the cell's own commit
    // refuses the value, and so does the dialog.
    page_->StringGrid1.SetCell(TProductMix::kHoldTimeCol, 1, u"999");
    page_->StringGrid1.SetCell(TProductMix::kCookTimeCol, 1, u"-5");
    Press(0);
    EXPECT_EQ(D().HoldTime, 10);
    EXPECT_EQ(D().HoldTimeText, u"10");
    EXPECT_EQ(D().CookTime, 4);
    EXPECT_EQ(D().CookTimeText, u"4");
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetHoldTimeDayPart1(0), 10);
    EXPECT_EQ(Forecast().GetCookTimeDayPart1(0), 4);
    D().cancelButtonClick();
    // 660 is the longest time the page takes.
    page_->StringGrid1.SetCell(TProductMix::kHoldTimeCol, 1, u"660");
    Press(0);
    EXPECT_EQ(D().HoldTime, 660);
    EXPECT_EQ(D().HoldTimeText, u"660");
}

TEST_F(WarmerDialogTest, CrossOverCopyAtTheSameSlotTakesProfileAndTimes) {
    // Day part 2 slot 0 has an empty POS name like day part 1 slot 5: the
    // partner is found by slot, not by name.
    Profiles("D,Crisp,x,40,8,190,1,2,3,20,4,30,y,10,5\r\n");
    Press(5);
    D().loadNewProfileClick();
    D().ProductProfilesListBox.SetItemIndex(0);
    D().ProductProfilesListBoxClick();
    D().saveButtonClick();
    for (auto get : {&ForecastModel::ProductDayPart1, &ForecastModel::ProductDayPart2}) {
        const ProductSlot& p = (Forecast().*get)(5);
        EXPECT_EQ(p.Temperature, 190);
        EXPECT_EQ(p.HoldTime, 40);
        EXPECT_EQ(p.CookTime, 8);
        EXPECT_EQ(p.TurboLid, 5);
        EXPECT_EQ(p.Phase3Percent, 10);
    }
    EXPECT_EQ(Forecast().GetTemperatureDayPart2(0), 160);  // the other product is untouched
    EXPECT_EQ(Forecast().GetHoldTimeDayPart2(0), 25);

    // From day part 2 the day-part-1 copy takes it the same way.
    ShowDayPart(1);
    Press(5);
    Enter(D().LabeledEdit1, u"210");
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(5), 210);
    EXPECT_EQ(Forecast().GetTemperatureDayPart2(5), 210);
    EXPECT_EQ(page_->StringGrid2.Cell(TProductMix::kWarmerCol, 6), u"Duke IRHS");
}

TEST_F(WarmerDialogTest, StoredProfileLoadsAndShowsLidAndTurboAgain) {
    Profiles("D,Crisp,x,40,8,190,1,2,3,20,4,30,y,10,5\r\nM,Hot,x,9,2,200\r\nP,Pair,x,9,2,200,0,0,0,0,0,0,y,0,0,170\r\n"
             "D,Broken,x,forty,8,190\r\n");
    Press(0);
    D().loadNewProfileClick();
    EXPECT_EQ(D().Width(), 572);
    ASSERT_EQ(D().ProductProfilesListBox.Items(), (std::vector<std::u16string>{u"Crisp"}));
    D().ProductProfilesListBox.SetItemIndex(0);
    D().ProductProfilesListBoxClick();
    EXPECT_EQ(D().Width(), 396);
    EXPECT_EQ(D().HoldTimeText, u"40");
    EXPECT_EQ(D().LabeledEdit1.Text(), u"190");
    EXPECT_EQ(D().LabeledEdit8.Text(), u"2");
    EXPECT_EQ(D().LidStatus.Caption(), u"1");
    EXPECT_EQ(D().LabeledEdit2.Text(), u"20");
    EXPECT_EQ(D().LabeledEdit7.Text(), u"4");
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTurboLidDayPart1(0), 5);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart1(0), 40);
    EXPECT_EQ(page_->StringGrid1.Cell(TProductMix::kHoldTimeCol, 1), u"40");
    Press(0);
    EXPECT_EQ(D().LabeledEdit8.Text(), u"2");
    EXPECT_EQ(D().LidStatus.Caption(), u"1");

    // The Merco tab lists only "M" profiles; the list's Cancel narrows again.
    D().hotWarmerSelect.SetTabIndex(2);
    D().hotWarmerSelectClick();
    EXPECT_TRUE(D().LabeledEdit1.Field.Visible());
    EXPECT_FALSE(D().LabeledEdit2.Field.Visible());
    D().loadNewProfileClick();
    EXPECT_EQ(D().ProductProfilesListBox.Items(), (std::vector<std::u16string>{u"Hot"}));
    D().ProductProfileCancelClick();
    EXPECT_EQ(D().ProductProfilesListBox.Count(), 0);
    EXPECT_EQ(D().Width(), 396);
}

// A stored profile outside the limits of typed values comes in at the
// limits, and the list marks it so the manager sees it was corrected; what
// is saved and later sent holds the corrected values only.
TEST_F(WarmerDialogTest, AProfileOutsideTheLimitsIsMarkedAndLoadsAtTheLimits) {
    Profiles("D,Crisp,x,40,8,190,1,2,3,20,4,30,y,10,5\r\nD,Scorch,x,40,700,250,5,3,3,45,4,30,y,10,5\r\n");
    Press(0);
    D().loadNewProfileClick();
    ASSERT_EQ(D().ProductProfilesListBox.Items(), (std::vector<std::u16string>{u"Crisp", u"Scorch  (!)"}));
    D().ProductProfilesListBox.SetItemIndex(1);
    D().ProductProfilesListBoxClick();
    EXPECT_EQ(D().LabeledEdit1.Text(), u"230");
    EXPECT_EQ(D().CookTimeText, u"660");
    EXPECT_EQ(D().LabeledEdit8.Text(), u"2");
    EXPECT_EQ(D().LidStatus.Caption(), u"2");
    EXPECT_EQ(D().LabeledEdit2.Text(), u"40");
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(0), 230);
    EXPECT_EQ(Forecast().GetCookTimeDayPart1(0), 660);
    EXPECT_EQ(Forecast().GetTurboLidDayPart1(0), 8) << "one digit on the wire";
    EXPECT_EQ(Forecast().GetPhase1PercentDayPart1(0), 40);
}

TEST_F(WarmerDialogTest, GreyedFieldsStillLoadAndSave) {
    Settings(true, false, false);
    Make();
    Profiles("D,Crisp,x,40,8,190,1,2,3,20,4,30,y,10,5\r\n");
    Press(0);
    EXPECT_FALSE(D().LabeledEdit1.Field.Enabled());
    EXPECT_FALSE(D().LidStatus.Enabled());
    D().loadNewProfileClick();
    D().ProductProfilesListBox.SetItemIndex(0);
    D().ProductProfilesListBoxClick();
    EXPECT_FALSE(D().LabeledEdit1.Field.Enabled());
    D().saveButtonClick();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(0), 190);
    EXPECT_EQ(Forecast().GetPhase2PercentDayPart1(0), 30);
}

TEST_F(WarmerDialogTest, MissingProfileFileGivesItsBox) {
    Press(0);
    modal_.Expect(ModalKind::MessageBox, u"**** File Not Found ****", IDOK);
    D().loadNewProfileClick();
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(modal_.Asked().back().caption, u"Missing Product File");
    EXPECT_EQ(D().Width(), 396);
    EXPECT_EQ(D().ProductProfilesListBox.Count(), 0);
    // A file that exists but cannot be read gets the same box.
    std::filesystem::create_directory(dir_ / "Product_Profiles.csv");
    modal_.Expect(ModalKind::MessageBox, u"**** File Not Found ****", IDOK);
    D().loadNewProfileClick();
    EXPECT_EQ(modal_.Pending(), 0u);
}

}  // namespace
}  // namespace pallix
