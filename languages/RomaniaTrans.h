#pragma once
// Romanian (language index 24).

#include "core/NumberedCatalogue.h"

namespace pallix {

class RomaniaTrans : public NumberedCatalogue {
public:
    RomaniaTrans();
};

}  // namespace pallix
