#pragma once
// Chinese in simplified characters (language index 11).

#include "core/NumberedCatalogue.h"

namespace pallix {

class ChineseSimpTrans : public NumberedCatalogue {
public:
    ChineseSimpTrans();
};

}  // namespace pallix
