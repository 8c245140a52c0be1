/*
 * Builds the main window's texts from the message catalogue as plain lists, touching no control
 * itself. Each call reads the messages anew through Msg, so after a language change the lists have
 * to be built again. The caller matches the captions to controls by name.
 */
#include "pcpallix/MainWindowCaptions.h"

#include "core/LangTrans.h"

#include <cstdint>

namespace pallix {

std::vector<std::u16string> CatalogueTabTexts() {
    std::vector<std::u16string> tabs;
    const std::u16string all = Msg(105);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(u"\r\n", start);
        // The last line needs no line break. "A\r\nB" gives "A" and "B"; a break at the very end
        // adds no empty tab, an empty line in between does, and an empty message gives no tabs.
        if (end == std::u16string::npos) end = all.size();
        tabs.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return tabs;
}

std::vector<MainCaption> MainWindowCaptions() {
    std::vector<MainCaption> out;
    auto add = [&out](int message, std::string control) { out.push_back({std::move(control), Msg(static_cast<uint16_t>(message))}); };
    add(107, "File1");
    add(110, "Save1");
    add(111, "Exit1");
    add(112, "Settings");
    // Message 114 goes to "Comport11" and message 121 to "Comport81"; the final 1 is part of the
    // control's name.
    for (int n = 1; n <= 8; ++n)
        add(113 + n, "Comport" + std::to_string(n) + "1");
    add(122, "PurgePOSFileSetting1");
    add(123, "On1");
    add(124, "Off1");
    add(125, "ChangeUserOUTLocation1");
    add(126, "ShowPath1");
    add(127, "ChangeOUTDirectoryLocation1");
    add(128, "Tools1");
    add(129, "EraseIgnoreFile1");
    add(133, "EditIgnoreFile1");
    add(134, "ClearWarmer1");
    // Each warmer has an item in three menus, and all three share one message: n = 2 and menu = 3
    // put message 139 on "Warmer23".
    for (int n = 1; n <= 9; ++n)
        for (int menu = 1; menu <= 3; ++menu)
            add(137 + n, "Warmer" + std::to_string(n) + std::to_string(menu));
    add(148, "ClearAllWarmers1");
    add(149, "SelectWarmertoCopy1");
    add(150, "SelectWarmertoPaste1");
    add(151, "CopyDP2ConfigurationtoDP31");
    add(152, "EditManagerNames1");
    add(153, "CopySchedule1");
    add(155, "GotoDate1");
    add(156, "EditOpenClose");
    add(157, "About1");
    add(158, "Ab2");
    add(366, "CommunicationTest1");
    // The language names are fixed text, so they read the same whichever catalogue is in use.
    out.push_back({"English1", u"English"});
    out.push_back({"Spanish1", u"Espa\u00f1ol (Spanish)"});
    add(364, "GetForecast1");
    add(367, "ForecastRecall");
    add(368, "ForecastSaveAs");
    add(369, "ForecastDelete");
    add(370, "Language1");
    add(371, "Currency1");
    add(372, "DateFormat1");
    add(375, "N12HourFormat1");
    add(376, "N24HourFormat1");
    add(373, "TimeFormat1");
    add(379, "ForecastSelectBox");
    add(380, "DeleteForecastBox");
    // Some messages serve several controls: 367 and 369 are menu items above and buttons here, and
    // 175 is the caption of all three cancel buttons.
    add(367, "ForecastSelect");
    add(175, "ForecastCancel");
    add(369, "DeleteForecastDelete");
    add(175, "DeleteForecastCancel");
    add(381, "SaveAsBox");
    add(385, "SaveAsBox.Label1");
    add(382, "SaveAsBox.Label2");
    add(384, "SaveAsBox.Label4");
    add(383, "SaveAsBox.Label5");
    add(205, "SaveAsSave");
    add(175, "SaveAsCancel");
    add(390, "RunCmndLine1");
    return out;
}

}  // namespace pallix
