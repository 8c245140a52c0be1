#pragma once
// Danish (language index 17).

#include "frame/NumberedCatalogue.h"

namespace pallix {

class DanishTrans : public NumberedCatalogue {
public:
    DanishTrans();
};

}  // namespace pallix
