#pragma once
// Turkish (language index 16).

#include "frame/NumberedCatalogue.h"

namespace pallix {

class TurkeyTrans : public NumberedCatalogue {
public:
    TurkeyTrans();
};

}  // namespace pallix
