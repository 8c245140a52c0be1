#pragma once
// The pans programmed of every product, counted from the PHU slots. The one
// recount of the program: the PHU page, the product settings page and the
// plan read-back all use it.

namespace pallix {

class ForecastModel;

// Sets the pans programmed of day parts 1, 2 and 3 of all products to the
// number of PHU slots of that day part that hold the product.
void CountProgrammedPans(ForecastModel& model);

}  // namespace pallix
