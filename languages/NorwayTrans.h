#pragma once
// Norwegian (language index 7; chosen through PCPallix.ini only).

#include "frame/NumberedCatalogue.h"

namespace pallix {

class NorwayTrans : public NumberedCatalogue {
public:
    NorwayTrans();
};

}  // namespace pallix
