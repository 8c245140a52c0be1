#pragma once
// Swiss French (language index 25).

#include "core/NumberedCatalogue.h"

namespace pallix {

class SwitzerlandTrans : public NumberedCatalogue {
public:
    SwitzerlandTrans();
};

}  // namespace pallix
