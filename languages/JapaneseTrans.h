#pragma once
// Japanese (language indexes 5 and 19).

#include "core/NumberedCatalogue.h"

namespace pallix {

class JapaneseTrans : public NumberedCatalogue {
public:
    JapaneseTrans();
};

}  // namespace pallix
