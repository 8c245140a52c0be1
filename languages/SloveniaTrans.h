#pragma once
// Slovenian (language index 26).

#include "core/NumberedCatalogue.h"

namespace pallix {

class SloveniaTrans : public NumberedCatalogue {
public:
    SloveniaTrans();
};

}  // namespace pallix
