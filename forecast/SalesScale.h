#pragma once
// The currency's scale of sales values as the forecast and the planning
// pages count with it (from the main window's settings, ApplyCurrency).

namespace pallix {

// What a stored sales value is divided by: 1, 10, 100 or 1000; a main
// window whose currency was never applied counts as 1.
int SalesDivisor();
// The largest half-hour sales value of the currency; 9999 until one is applied.
long MaxSalesLevel();

}  // namespace pallix
