#pragma once
// Canadian French (language indexes 3 and 27).

#include "core/NumberedCatalogue.h"

namespace pallix {

class FreCan : public NumberedCatalogue {
public:
    FreCan();
};

}  // namespace pallix
