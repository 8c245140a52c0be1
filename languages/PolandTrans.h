#pragma once
// Polish (language index 23).

#include "core/NumberedCatalogue.h"

namespace pallix {

class PolandTrans : public NumberedCatalogue {
public:
    PolandTrans();
};

}  // namespace pallix
