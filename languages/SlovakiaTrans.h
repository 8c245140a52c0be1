#pragma once
// Slovak (language index 15).

#include "frame/NumberedCatalogue.h"

namespace pallix {

class SlovakiaTrans : public NumberedCatalogue {
public:
    SlovakiaTrans();
};

}  // namespace pallix
