/*
 * Lays out the box once, in the constructor: an edit above two buttons of equal width, centred
 * after sizing.
 */
#include "pcpallix/TLP2Address.h"

using namespace pallix;

TLP2Address::TLP2Address() {
    SetCaption(u"Label Pallix 2 Address");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(300, 110);
    IPAdrEdit.SetBounds(16, 16, 268, 24);
    IPAddressOK.SetBounds(16, 60, 128, 30);
    IPAddressCancel.SetBounds(156, 60, 128, 30);
    CenterOnScreen();
}
