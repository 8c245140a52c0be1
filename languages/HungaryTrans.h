#pragma once
// Hungarian (language index 22).

#include "core/NumberedCatalogue.h"

namespace pallix {

class HungaryTrans : public NumberedCatalogue {
public:
    HungaryTrans();
};

}  // namespace pallix
