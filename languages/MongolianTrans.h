#pragma once
// Mongolian (language index 29).

#include "core/NumberedCatalogue.h"

namespace pallix {

class MongolianTrans : public NumberedCatalogue {
public:
    MongolianTrans();
};

}  // namespace pallix
