#pragma once
// German (language index 2).

#include "core/NumberedCatalogue.h"

namespace pallix {

class GermanTrans : public NumberedCatalogue {
public:
    GermanTrans();
};

}  // namespace pallix
