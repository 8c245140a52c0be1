#pragma once
// The main window's captions from the message catalogue: its menu items,
// forecast boxes and tabs.

#include <string>
#include <vector>

namespace pallix {

// One caption of the main window, by the name of its control ("File1",
// "ForecastSelectBox", "SaveAsBox.Label1", ...; see TForm1::SetMainCaption).
struct MainCaption {
    std::string control;
    std::u16string text;
};
// The main window's captions of the current catalogue, in the order they
// are set.
std::vector<MainCaption> MainWindowCaptions();
// The six tab texts of the current catalogue (message 105, one per line).
std::vector<std::u16string> CatalogueTabTexts();

}  // namespace pallix
