/*
 * Reads both scale values from the main window's settings at each call and replaces non-positive
 * ones with defaults.
 */
#include "forecast/SalesScale.h"

#include "core/MainSettings.h"

namespace pallix {

int SalesDivisor()
{
    const int d = MainWindowSettings().GetSalesDivisor();
    return d > 0 ? d : 1;
}

long MaxSalesLevel()
{
    const long m = MainWindowSettings().GetMaxSalesLevel();
    return m > 0 ? m : 9999;
}

}  // namespace pallix
