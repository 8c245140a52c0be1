#pragma once
// Thai (language index 18).

#include "core/NumberedCatalogue.h"

namespace pallix {

class ThaiTrans : public NumberedCatalogue {
public:
    ThaiTrans();
};

}  // namespace pallix
