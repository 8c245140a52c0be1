/*
 * Asks for the restaurant number and stores it in YRQ.ini as "R" and seven digits. DoModal fills
 * the dialog from the file and then runs it; OnOK writes a changed entry, and OnCancel puts the
 * stored one back. An empty savedNumber stands for a number not yet set, which decides whether the
 * password is asked for and which failure text appears. An optional timer keeps bringing the
 * dialog to the front while it is open.
 */
#include "monitor/forms/CStoreNumberDlg.h"

#include <algorithm>

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorStrings.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/YrqIni.h"

namespace pallix::yrq {

CStoreNumberDlg::CStoreNumberDlg(std::filesystem::path yrqIni, std::filesystem::path passwordFile)
    : password(std::move(passwordFile)), yrqIni_(std::move(yrqIni))
{
    SetCaption(u"Enter Restaurant Number");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(290, 90);
    numberLabel.SetBounds(10, 12, 120, 18);
    numberEdit.SetBounds(135, 10, 145, 22);
    numberEdit.SetMaxLength(7);
    numberEdit.OnChange = [this] {
        // Digits only.
        const std::u16string text = numberEdit.Text();
        std::u16string digits;
        for (char16_t c : text)
            if (c >= u'0' && c <= u'9')
                digits += c;
        // Set only when something was removed, so a change event raised by this call finds digits
        // alone and stops there.
        if (digits != text)
            numberEdit.SetText(digits);
    };
    okButton.SetBounds(120, 52, 75, 25);
    okButton.SetDefault(true);
    okButton.OnClick = [this] { OnOK(); };
    cancelButton.SetBounds(205, 52, 75, 25);
    cancelButton.SetEnabled(false);
    cancelButton.OnClick = [this] { OnCancel(); };
    frontTimer.SetEnabled(false);
    frontTimer.OnTimer = [this] { OnFrontTimer(); };
    // A tick after closing would show the dialog again.
    OnClose = [this](CloseAction&) { frontTimer.SetEnabled(false); };
    // Enter is OK, Escape is Cancel, as in a dialog box.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned) {
        if (key == VK_RETURN) {
            key = 0;
            OnOK();
        } else if (key == VK_ESCAPE) {
            key = 0;
            OnCancel();
        }
    };
    CenterOnScreen();
}

int CStoreNumberDlg::DoModal()
{
    OnInitDialog();
    const int result = ShowModal();
    frontTimer.SetEnabled(false);
    return result == mrOk ? IDOK : IDCANCEL;
}

void CStoreNumberDlg::OnInitDialog()
{
    const Resources& r = Resources::Current();
    SetCaption(r.DialogText(145, 0));
    numberLabel.SetCaption(r.DialogText(145, 1021));
    okButton.SetCaption(r.DialogText(145, 1));
    cancelButton.SetCaption(r.DialogText(145, 2));
    // The entry follows its label, however long the language writes it;
    // the window widens with it and the buttons keep to its right edge.
    const int editLeft = std::max(135, numberLabel.Left() + numberLabel.Width() + 6);
    numberEdit.SetLeft(editLeft);
    const int width = editLeft + numberEdit.Width() + 10;
    SetClientSize(width, 90);
    okButton.SetLeft(width - 170);
    cancelButton.SetLeft(width - 85);
    CenterOnScreen();
    if (keepInFront) {
        frontTimer.SetInterval(200);
        frontTimer.SetEnabled(true);
    }
    const std::string value = yrq_ini::ReadStoreNumber(IniFile(yrqIni_));
    writeFailed = false;
    // Without a stored number the Cancel button stays disabled.
    cancelButton.SetEnabled(value != yrq_ini::kUnsetStoreNumber);
    // Drops the "R" and the leading zeros: "R0001234" becomes "0001234", then "1234". A number of
    // zeros alone becomes empty.
    std::string last = value.size() > 7 ? value.substr(value.size() - 7) : value;
    const auto nonZero = last.find_first_not_of('0');
    last = nonZero == std::string::npos ? std::string() : last.substr(nonZero);
    number = ToWide(last);
    numberEdit.SetText(number);
    savedNumber = number;
}

void CStoreNumberDlg::OnOK()
{
    const std::u16string value = numberEdit.Text();
    // An unchanged entry leaves as Cancel does, with no password and no write.
    if (value == savedNumber) {
        OnCancel();
        return;
    }
    // Only replacing an existing number needs the password; the first entry does not.
    if (!savedNumber.empty() && password.DoModal() != IDOK)
        return;  // stays open with the entry as typed
    std::string digits = FromWide(value);
    // Pads back to seven digits, so "1234" is written as "R0001234". The entry's length limit
    // keeps it from being longer.
    if (digits.size() < 7)
        digits.insert(0, 7 - digits.size(), '0');
    IniFile yrq(yrqIni_);
    if (!yrq_ini::WriteStoreNumber(yrq, "R" + digits)) {
        // Stays open with the entry: OK tries again, Cancel leaves.
        writeFailed = true;
        cancelButton.SetEnabled(true);
        ShowMonitorBox(LoadString(savedNumber.empty() ? IDS_STORE_NOT_SAVED : IDS_SETTINGS_NOT_SAVED),
                       MB_OK | MB_ICONERROR);
        return;
    }
    // Taken over only after the write succeeded, so number and savedNumber match the file.
    number = value;
    savedNumber = number;
    SetModalResult(mrOk);
    Close();
}

void CStoreNumberDlg::OnCancel()
{
    number = savedNumber;
    SetModalResult(mrCancel);
    Close();
}

void CStoreNumberDlg::OnFrontTimer()
{
    // The first tick comes 200 ms after opening; from then on the timer runs every 5 seconds.
    frontTimer.SetEnabled(false);
    frontTimer.SetInterval(5000);
    frontTimer.SetEnabled(true);
    Show();
    BringToFront();
    SetFocus();
}

}  // namespace pallix::yrq
