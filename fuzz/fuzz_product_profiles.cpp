// The stored warmer profiles Product_Profiles.csv as the warmer profile
// dialog reads them for each type letter. Every profile read must lie within
// the limits of typed values, and taking the limits again changes nothing.

#include "fuzz/FuzzSupport.h"
#include "planning/ProductProfiles.h"

#include <algorithm>
#include <cstdlib>

using namespace pallix;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A field the limits leave empty or as a plain number within [low, high].
void CheckField(const std::string& text, int low, int high) {
    if (text.empty()) return;
    const auto value = WholeNumber(text);
    Check(value && *value >= low && *value <= high && std::to_string(*value) == text);
}

void CheckProfile(const ProductProfile& p) {
    const auto& f = p.Fields;
    const int type = p.Letter() == "D" ? 1 : p.Letter() == "M" ? 2 : p.Letter() == "P" ? 3 : 0;
    const int lowest = static_cast<int>(kLowestTemperature[type]);
    const int highest = static_cast<int>(kHighestTemperature[type]);
    CheckField(f[3], 0, kLongestTime);
    CheckField(f[4], 0, kLongestTime);
    CheckField(f[5], lowest, highest);
    if (type == 3) CheckField(f[15], lowest, highest);
    CheckField(f[6], 0, kMostLid);
    CheckField(f[7], 0, kMostTurbo);
    for (std::size_t k : {9u, 11u, 13u, 14u}) CheckField(f[k], 0, kMostPercent);
    const int hold = WholeNumber(f[3]).value_or(0);
    const int phase1 = WholeNumber(f[8]).value_or(0);
    const int phase2 = WholeNumber(f[10]).value_or(0);
    CheckField(f[8], 0, hold);
    CheckField(f[10], 0, hold);
    Check(phase1 + phase2 <= hold || f[3].empty());
    ProductProfile again = p;
    again.Corrected = false;
    ApplyProfileLimits(again);
    Check(!again.Corrected && again.Fields == p.Fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const std::string_view text = fuzz::AsText(data, size);
    fuzz::WriteBytes(box.Program() / "Product_Profiles.csv", text);
    for (const char* letter : {"D", "M", "P", ""}) {
        const ProductProfileList list = ReadProductProfiles(ProductProfilesPath(), letter);
        Check(list.profiles.size() <= kMaxProfiles);
        for (const ProductProfile& p : list.profiles) {
            Check(p.Letter() == letter);
            CheckProfile(p);
        }
    }
    // One line on its own, whatever it holds: the limits always hold after.
    ProductProfile line = ParseProfileLine(text.substr(0, std::min<std::size_t>(text.size(), 200)));
    ApplyProfileLimits(line);
    CheckProfile(line);
    return 0;
}
