#pragma once
// Korean (language index 9).

#include "core/NumberedCatalogue.h"

namespace pallix {

class KoreanTrans : public NumberedCatalogue {
public:
    KoreanTrans();
};

}  // namespace pallix
