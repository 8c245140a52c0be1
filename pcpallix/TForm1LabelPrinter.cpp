// The main window's label-printer part: the setup box behind Settings >
// Label Pallix 2 Setup, the connection test and the transfer of the day's
// lists, which the Data Transfer page's run calls.

#include "pcpallix/TForm1.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

using namespace pallix;

void TForm1::BuildLabelPrinterBox() {
    LP2GroupBox.SetBounds(0, 0, 300, 200);
    // The box lies over the docked page: it paints its own ground (the
    // pages' blue, on which its yellow and red name label is meant to be
    // read) and its title and check box in white.
    QWidget* box = LP2GroupBox.Widget();
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 128));
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    LP2CheckBox.SetBounds(16, 28, 268, 24);
    LP2NameLabel.SetBounds(16, 62, 268, 22);
    LP2NameEdit.SetBounds(16, 88, 268, 24);
    LP2Done.SetBounds(16, 150, 80, 30);
    Test.SetBounds(110, 150, 80, 30);
    LP2Cancel.SetBounds(204, 150, 80, 30);
    LP2CheckBox.OnClick = [this] { LP2SelectClick(); };
    LP2Done.OnClick = [this] { LP2DoneClick(); };
    Test.OnClick = [this] { TestFTPOnClick(); };
    LP2Cancel.OnClick = [this] { LP2CancelClick(); };
    Control::KeepKeyboardAmong({&LP2CheckBox, &LP2NameEdit, &LP2Done, &Test, &LP2Cancel}, [this] { LP2CancelClick(); });
}

void TForm1::LabelPallixSetupClick() {
    if (!Gate()) return;
    const std::filesystem::path ini = SettingsFilePath();
    IdFTP1.SetHost(ReadLabelPrinterLogin(ini).host);
    MainWindowSettings().SetLP2Enabled(IniFile(ini).ReadInt("GVTS", "LP2Enabled", 0) != 0);
    LP2NameEdit.SetText(ToWide(IdFTP1.Host()));
    LP2CheckBox.SetChecked(MainWindowSettings().GetLP2Enabled());
    LP2Appearance();
    // The catalogue's words for the box's Done and Cancel.
    LP2Done.SetCaption(Msg(395));
    LP2Cancel.SetCaption(Msg(175));
    OpenBox(LP2GroupBox, LP2CheckBox);
}

void TForm1::LP2Appearance() {
    if (MainWindowSettings().GetLP2Enabled()) {
        LP2NameLabel.SetFontColor(QColor(255, 255, 0));
        LP2NameLabel.SetCaption(u"Label Pallix 2 Name");
        LP2NameEdit.SetEnabled(true);
        LP2NameEdit.Show();
    } else {
        LP2NameLabel.SetFontColor(QColor(255, 0, 0));
        LP2NameLabel.SetCaption(u"No Label Pallix 2");
        LP2NameEdit.Hide();
    }
}

void TForm1::LP2SelectClick() {
    MainWindowSettings().SetLP2Enabled(LP2CheckBox.Checked());
    LP2Appearance();
}

void TForm1::LP2DoneClick() {
    IdFTP1.SetHost(FromWide(LP2NameEdit.Text()));
    MainWindowSettings().SetLP2Enabled(LP2CheckBox.Checked());
    const std::string host = IdFTP1.Host();
    const bool enabled = LP2CheckBox.Checked();
    const bool saved = OpenSettings(SettingsFilePath()).Edit([&](IniFile::Editor& edit) {
        edit.WriteString("GVTS", "Host", host);
        edit.WriteString("GVTS", "LP2Enabled", enabled ? "1" : "0");
    });
    if (!saved) throw SettingsWriteError("The label printer settings could not be saved.");
    HideBox(LP2GroupBox);
}

void TForm1::TestFTPOnClick() {
    IdFTP1.SetTestInteractive(true);
    TestFTP();
}

void TForm1::LP2CancelClick() { HideBox(LP2GroupBox); }

void TForm1::TestFTP() {
    const std::string host = IdFTP1.TestInteractive() ? FromWide(LP2NameEdit.Text())
                                                      : ReadLabelPrinterLogin(SettingsFilePath()).host;
    IdFTP1.Test(host);
}

void TForm1::FTPRenameFiles() { IdFTP1.Transfer(); }
