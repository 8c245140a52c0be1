#pragma once
// Bulgarian (language index 14).

#include "core/NumberedCatalogue.h"

namespace pallix {

class BulgarianTrans : public NumberedCatalogue {
public:
    BulgarianTrans();
};

}  // namespace pallix
