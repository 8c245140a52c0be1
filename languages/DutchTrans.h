#pragma once
// Dutch (language index 4).

#include "core/NumberedCatalogue.h"

namespace pallix {

class DutchTrans : public NumberedCatalogue {
public:
    DutchTrans();
};

}  // namespace pallix
