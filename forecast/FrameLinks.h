#pragma once
// The few things the forecast code takes from the main window and the
// message catalogue, gathered in one place.

#include <string>

namespace pallix::frame_link {

bool TwelveHourClock();             // main window's time format
int SalesDivisor();                 // 1, 10, 100 or 1000
long MaxSalesLevel();               // largest half-hour sales value of the currency
std::u16string Message(int number); // text of the current catalogue
void SetCurrentDayPart(const std::u16string& caption);
void SetLastFileLoaded(const std::string& path);  // 8-bit text

// The program's own box with one OK button / Yes and No (true = Yes).
void MsgBoxOK(const std::u16string& text, const std::u16string& caption);
bool MsgBoxYesNo(const std::u16string& text, const std::u16string& caption);
// The standard box with an OK button (flags MB_*).
void StandardBox(const std::u16string& text, const std::u16string& caption, int flags = 0);
// 8-bit text (ANSI code page) shown in a box.
std::u16string Wide(const std::string& ansi);

}  // namespace pallix::frame_link
