#pragma once
// Portuguese (language index 13).

#include "core/NumberedCatalogue.h"

namespace pallix {

class PortugalTrans : public NumberedCatalogue {
public:
    PortugalTrans();
};

}  // namespace pallix
