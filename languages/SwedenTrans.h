#pragma once
// Swedish (language index 6).

#include "frame/NumberedCatalogue.h"

namespace pallix {

class SwedenTrans : public NumberedCatalogue {
public:
    SwedenTrans();
};

}  // namespace pallix
