#pragma once
// Italian (language index 12).

#include "core/NumberedCatalogue.h"

namespace pallix {

class ItalianTrans : public NumberedCatalogue {
public:
    ItalianTrans();
};

}  // namespace pallix
