#pragma once
// Swedish (language index 6).

#include "core/NumberedCatalogue.h"

namespace pallix {

class SwedenTrans : public NumberedCatalogue {
public:
    SwedenTrans();
};

}  // namespace pallix
