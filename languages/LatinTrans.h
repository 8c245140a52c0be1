#pragma once
// Spanish (language index 1).

#include "core/NumberedCatalogue.h"

namespace pallix {

class LatinTrans : public NumberedCatalogue {
public:
    LatinTrans();
};

}  // namespace pallix
