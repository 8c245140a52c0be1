#pragma once
// What one port event brings: reads of up to 255 bytes, each appended to
// the ones before, until a read returns fewer.

#include <string>

#include "wire/CSerial.h"

namespace pallix::yrq {

std::string ReadPortEvent(CSerial& port);

}  // namespace pallix::yrq
