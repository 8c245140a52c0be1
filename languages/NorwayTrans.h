#pragma once
// Norwegian (language index 7; chosen through PCPallix.ini only).

#include "core/NumberedCatalogue.h"

namespace pallix {

class NorwayTrans : public NumberedCatalogue {
public:
    NorwayTrans();
};

}  // namespace pallix
