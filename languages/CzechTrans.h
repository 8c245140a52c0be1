#pragma once
// Czech (language index 20).

#include "core/NumberedCatalogue.h"

namespace pallix {

class CzechTrans : public NumberedCatalogue {
public:
    CzechTrans();
};

}  // namespace pallix
