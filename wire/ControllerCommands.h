#pragma once
// The kitchen controller's command table: opcodes, reply lengths and the
// firmware versions that change what is sent and read.

namespace pallix::kp {

// Records: sent with TSerialComm::SendRecord, answered by one status byte.
inline constexpr int kHalfHourSales = 17;        // below 500
inline constexpr int kHalfHourSales4 = 52;       // 500 and up, four-digit values
inline constexpr int kPhuSlots = 18;
inline constexpr int kProduct = 19;              // below 500
inline constexpr int kProductProfile = 49;       // 500 and up, with the warmer profile
inline constexpr int kCrossOverMasks = 23;
inline constexpr int kKestrinMasks = 26;         // 400 and up
inline constexpr int kClock = 31;
inline constexpr int kClockShort = 39;           // hour and minute, older firmware
inline constexpr int kRestaurant = 40;           // "g" newer firmware, "b" older
inline constexpr int kBegin = 45;                // 500 and up
inline constexpr int kEnd = 46;                  // 500 and up
inline constexpr int kForecastLabel = 56;        // 500 and up

// Records that appear only in controller files.
inline constexpr int kFileLabel = 28;
inline constexpr int kFileChangeOver = 42;
inline constexpr int kFileHalfHour4 = 55;
inline constexpr int kFileHalfHour = 30;
inline constexpr int kFileProductValue = 29;

// Requests: answered by "g" and a reply frame.
inline constexpr int kGetVersion = 25;
inline constexpr int kGetProduct = 20;
inline constexpr int kGetProductName = 27;       // newer firmware
inline constexpr int kGetCrossOverMasks = 24;
inline constexpr int kGetKestrinMasks = 33;      // 400 and up
inline constexpr int kGetPhuSlots = 22;
inline constexpr int kGetHalfHourSales = 21;     // below 500
inline constexpr int kGetHalfHourSales4 = 53;    // 500 and up

// Error-buffer requests of the end-of-day collector and the monitor: the
// opcode alone ("{35,148}"), answered by an error-buffer record.
inline constexpr int kGetAll = 34;
inline constexpr int kGetNext = 35;
inline constexpr int kGetLast = 36;
inline constexpr int kClearBuffer = 37;
inline constexpr int kEraseBuffer = 38;          // defined, never sent

// Expected reply lengths of TSerialComm::Request, the leading "g" counted.
inline constexpr int kVersionReplyLength = 13;
inline constexpr int kVersionCheckLength = 14;   // length given to CheckReply
inline constexpr int kProductReplyLength = 37;
inline constexpr int kMaskReplyLength = 25;
inline constexpr int kPhuReplyLength = 46;
inline constexpr int kHalfHourReplyLength = 83;
inline constexpr int kHalfHourReply4Length = 99;

// Firmware gates.
inline constexpr int kVersionThreeDayParts = 320;   // PHU day part 2
inline constexpr int kVersionKestrin = 400;         // records 26 / 33
inline constexpr int kVersionProfiles = 500;        // 52, 49, 53, 45, 56, 46
inline constexpr int kVersionLargeBuffer = 426;     // above: 1600 error records, else 400

// Other constants of the table.
inline constexpr int kEmptyPanSlot = 24;
inline constexpr int kNameBytes = 6;
inline constexpr int kProductsPerDayPart = 24;
inline constexpr int kWarmers = 9;
inline constexpr int kPansPerWarmer = 8;
inline constexpr int kHalfHourParts = 3;
inline constexpr int kHalfHoursPerPart = 16;

}  // namespace pallix::kp
