#pragma once
// Italian (language index 12).

#include "frame/NumberedCatalogue.h"

namespace pallix {

class ItalianTrans : public NumberedCatalogue {
public:
    ItalianTrans();
};

}  // namespace pallix
