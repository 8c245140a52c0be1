#pragma once
// Danish (language index 17).

#include "core/NumberedCatalogue.h"

namespace pallix {

class DanishTrans : public NumberedCatalogue {
public:
    DanishTrans();
};

}  // namespace pallix
