#pragma once
// Russian (language index 8).

#include "core/NumberedCatalogue.h"

namespace pallix {

class RussianTrans : public NumberedCatalogue {
public:
    RussianTrans();
};

}  // namespace pallix
