#pragma once
// The read-back: fetches the plan a controller holds into the read-back
// tables and, when it all came, makes it the current forecast.

#include "controller/ReadBackTables.h"
#include "controller/TSerialComm.h"
#include "controller/TransferPage.h"

#include <cstdint>
#include <string_view>

namespace pallix {

class ForecastModel;

class PlanReadBack {
public:
    PlanReadBack(TSerialComm& comm, TransferPage& page);

    // The read-back command: asks first (message 70), then reads the
    // controller on `port` (the port of the send button pressed last) and
    // stores what it read. Returns the status of the tables ('g' when the
    // model was replaced); 0 when the user said No or the port or the
    // version request failed.
    char GetKPDataClick(uint16_t port);

    // Writes the tables into the forecast model and recomputes totals,
    // total patties and pans programmed. `version` is the controller's.
    void StoreReadBack(int version);

    ReadBackTables& Tables() { return tables_; }
    const ReadBackTables& Tables() const { return tables_; }

private:
    TSerialComm& comm_;
    TransferPage& page_;
    ReadBackTables tables_;
};

// Total patties of product `index` of the list named by `caption` (message
// 0 or 1) from its ratio: the day part's sales level (the sales divided by
// the currency's divisor, as the ratio was computed on), times the ratio,
// divided by the sales unit, rounded half up. A day-part-1 product marked
// "X" takes the day-part-2 sales, ratio and unit.
uint16_t TotalPattiesFromRatio(ForecastModel& model, std::u16string_view caption, int index);

}  // namespace pallix
