#pragma once
// Turkish (language index 16).

#include "core/NumberedCatalogue.h"

namespace pallix {

class TurkeyTrans : public NumberedCatalogue {
public:
    TurkeyTrans();
};

}  // namespace pallix
