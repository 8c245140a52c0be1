#pragma once
// Slovak (language index 15).

#include "core/NumberedCatalogue.h"

namespace pallix {

class SlovakiaTrans : public NumberedCatalogue {
public:
    SlovakiaTrans();
};

}  // namespace pallix
