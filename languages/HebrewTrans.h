#pragma once
// Hebrew in logical order (language index 28).

#include "core/NumberedCatalogue.h"

namespace pallix {

class HebrewTrans : public NumberedCatalogue {
public:
    HebrewTrans();
};

}  // namespace pallix
