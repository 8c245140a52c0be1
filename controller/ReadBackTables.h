#pragma once
// The plan as read back from a controller, before it is stored into the
// forecast model. Entries a read-back does not reach keep older values.

#include <array>
#include <cstdint>
#include <string>

namespace pallix {

struct ReadBackProduct {
    std::string name = std::string(6, ' ');  // the six bytes of the name field
    uint16_t ratio = 0;
    uint16_t maxPerPan = 0;
    uint16_t holdTime = 0;  // encoded
    uint16_t cookTime = 0;  // encoded
};

struct ReadBackTables {
    std::array<std::array<ReadBackProduct, 24>, 2> products{};
    // Cross-over masks 0-3, Kestrin masks 4-7.
    std::array<uint8_t, 8> marks{};
    // Day part x warmer x pan slot: product index.
    std::array<std::array<std::array<uint8_t, 8>, 9>, 3> phu{};
    // Parts 0-2 from midnight, 16 values each.
    std::array<std::array<uint16_t, 16>, 3> halfHours{};
    uint16_t changeOverMinutes = 0;
};

}  // namespace pallix
