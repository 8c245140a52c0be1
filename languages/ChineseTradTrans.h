#pragma once
// Chinese in traditional characters (language index 10).

#include "core/NumberedCatalogue.h"

namespace pallix {

class ChineseTradTrans : public NumberedCatalogue {
public:
    ChineseTradTrans();
};

}  // namespace pallix
