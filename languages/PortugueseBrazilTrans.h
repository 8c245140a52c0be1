#pragma once
// Brazilian Portuguese (language index 21).

#include "core/NumberedCatalogue.h"

namespace pallix {

class PortugueseBrazilTrans : public NumberedCatalogue {
public:
    PortugueseBrazilTrans();
};

}  // namespace pallix
