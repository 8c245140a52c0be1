/*
 * Carries the controller protocol over one serial port, in two ways. SendRecord is complete in
 * itself: it opens the port if needed, repeats the frame until it is acknowledged and closes the
 * port. A request leaves the port open and its reply unread; ReadReply adds the reading and the
 * checksum test, and the table readers split the result into fields. ReadVersion stores version_,
 * which later decides how many day parts, which masks and which sales width ReadAllTables asks
 * for, so it has to run first.
 */
#include "controller/TSerialComm.h"

#include "wire/ControllerTiming.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace pallix {

TSerialComm::TSerialComm(LanguageIndexSource languageIndex)
    : languageIndex_(std::move(languageIndex))
{
}

TSerialComm::~TSerialComm() = default;

void TSerialComm::SetLanguageIndexSource(LanguageIndexSource source)
{
    languageIndex_ = std::move(source);
}

void TSerialComm::SetTryObserver(TryObserver observer)
{
    tryObserver_ = std::move(observer);
}

// Without a source the index counts as 0, since calling an empty std::function would throw.
Framing TSerialComm::CurrentFraming() const
{
    return FramingForLanguage(languageIndex_ ? languageIndex_() : 0);
}

std::string TSerialComm::Frame(std::string_view text) const
{
    return BuildFrame(text, CurrentFraming());
}

// Port and baud rate are stored even when the open fails, so that EnsureOpen can try the same port
// again later.
bool TSerialComm::Open(uint8_t port, uint16_t baud, char /*parity*/, int /*dataBits*/, int /*stopBits*/)
{
    port_ = port;
    baud_ = baud;
    return serial_.Open(port_, baud_);
}

void TSerialComm::EnsureOpen()
{
    // A port that does not open simply yields no answer.
    if (!serial_.IsOpen())
        serial_.Open(port_, baud_);
}

bool TSerialComm::SetLines(uint8_t flags)
{
    EnsureOpen();
    return serial_.SetControlLines(flags);
}

bool TSerialComm::WriteFrame(const std::string& frame)
{
    const int size = static_cast<int>(frame.size());
    return serial_.Write(frame.data(), size) == size;
}

// The frame is built once, so every try sends the same bytes even if the language index changes
// meanwhile.
char TSerialComm::SendRecord(std::string_view text)
{
    const std::string frame = Frame(text);
    EnsureOpen();
    const ControllerTiming timing = CurrentControllerTiming();
    bool good = false;
    for (int attempt = 0; attempt < timing.recordTries && !good; ++attempt) {
        // A frame not fully written skips the wait for an answer but still uses up a try.
        if (WriteFrame(frame)) {
            if (serial_.WaitForBytes(1, WaitDeadline(timing.recordAnswerWait, timing))) {
                uint8_t answer[256];
                // Only the first byte read decides; whatever follows it is dropped.
                if (serial_.Read(answer, sizeof answer) > 0)
                    good = answer[0] == 'g';
            }
        }
        if (tryObserver_)
            tryObserver_();
    }
    // Closed after success and failure alike. The next record reopens the port through EnsureOpen
    // with the stored settings.
    serial_.Close();
    // A wrong answer byte ends as 't' just like silence, so callers cannot tell the two apart.
    return good ? 'g' : 't';
}

char TSerialComm::Request(int opcode, int a, int b, int expectedLength)
{
    const std::string frame = Frame(RequestText(opcode, a, b));
    const ControllerTiming timing = CurrentControllerTiming();
    for (int attempt = 0; attempt < timing.requestTries; ++attempt) {
        if (!WriteFrame(frame))
            continue;
        // Only the number of waiting bytes counts here. Whether they form a valid reply is for
        // CheckReply to decide.
        if (serial_.WaitForBytes(expectedLength, WaitDeadline(timing.requestReplyWait, timing)))
            return 'g';
    }
    return 't';
}

char TSerialComm::CheckReply(std::string_view buffer, uint8_t n) const
{
    return CheckReply(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<int>(buffer.size()), n);
}

// Works backwards from the closing character: checksum digits, a comma, then the text down to the
// opening character. In {A,65} the digits give 5 + 60 = 65, and the one text byte A is 65 as well,
// so the result is 'g'. The comma before the checksum is not part of the sum.
char TSerialComm::CheckReply(const uint8_t* buffer, int size, uint8_t n) const
{
    const FramePair pair = PairOf(CurrentFraming());
    const int limit = std::min<int>(n, size);
    if (limit <= 0)
        return 'c';
    // 1. The closing character, else the n-th byte stands for it.
    int close = limit - 1;
    // The first closing character wins, so one inside the text would end the frame early.
    for (int i = 0; i < limit; ++i) {
        if (buffer[i] == static_cast<uint8_t>(pair.close)) {
            close = i;
            break;
        }
    }
    // 2. The checksum, read backwards up to its comma.
    // Digits weighted 1, 10, 100 and so on, summed modulo 256: the weights
    // are kept modulo 256 too, so a long run of bytes cannot overflow.
    int pos = close - 1;
    int written = 0;
    int weight = 1;
    int scanned = 0;
    for (;;) {
        // Running off the front of the buffer means that no comma was found: the reply is
        // incomplete rather than wrong.
        if (pos < 0 || scanned > n)
            return 'c';
        if (buffer[pos] == ',')
            break;
        written = (written + (static_cast<int>(buffer[pos]) - '0') * weight) % 256;
        // The weights run 1, 10, 100 and then 232, which is 1000 modulo 256.
        weight = weight * 10 % 256;
        --pos;
        ++scanned;
    }
    // 3. The text before that comma, back to the opening character.
    --pos;
    unsigned sum = 0;
    scanned = 0;
    for (;;) {
        if (pos < 0 || scanned > n)
            return 'c';
        // Stops at the opening character nearest to the checksum, so stray bytes before the frame
        // do not enter the sum.
        if (buffer[pos] == static_cast<uint8_t>(pair.open))
            break;
        sum += buffer[pos];
        --pos;
        ++scanned;
    }
    // A byte below '0' makes the digit value negative, and % keeps the sign. A lone space gives 32
    // - 48 = -16, which becomes 240 here.
    const int writtenMod = ((written % 256) + 256) % 256;
    return static_cast<int>(sum % 256) == writtenMod ? 'g' : 'b';
}

// The port must be open already, and it stays open. Each failure sets the version to 0, so an
// older reading cannot pass for this controller's.
char TSerialComm::ReadVersion()
{
    const char status = Request(kp::kGetVersion, 0, 0, kp::kVersionReplyLength);
    if (status != 'g') {
        version_ = 0;
        return status;
    }
    // The buffer starts as zeros and the whole 63 bytes are examined, so after a short read the
    // rest holds zeros and not leftover memory.
    uint8_t reply[64] = {};
    serial_.Read(reply, 63);
    const char check = CheckReply(reply, 63, kp::kVersionCheckLength);
    if (check != 'g') {
        version_ = 0;
        return check;
    }
    const char open = PairOf(CurrentFraming()).open;
    // Skips anything before the opening character, then the opcode up to its comma. The digits
    // that follow are the version: 412 and a comma give 412.
    int i = 0;
    while (i < 63 && reply[i] != static_cast<uint8_t>(open))
        ++i;
    ++i;  // the opcode
    while (i < 63 && reply[i] != ',')
        ++i;
    ++i;
    int version = 0;
    while (i < 63 && reply[i] >= '0' && reply[i] <= '9')
        version = version * 10 + (reply[i++] - '0');
    version_ = static_cast<int16_t>(version);
    return 'g';
}

// --- read-back ---------------------------------------------------------------

// Comma-separated decimal fields of `text`; a field without digits is 0;
// a field too long for an int (a garbled reply) stops at INT_MAX.
std::vector<int> DecimalFields(std::string_view text)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    std::vector<int> fields;
    int value = 0;
    // Characters other than digits and commas are skipped and do not end a field: "1 2,3}" gives
    // 12 and 3.
    for (char c : text) {
        if (c == ',') {
            fields.push_back(value);
            value = 0;
        } else if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            // The limit is tested before multiplying, because signed overflow is undefined. At
            // 214748364 a further 7 still fits and gives INT_MAX, while an 8 is held there.
            value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
        }
    }
    // The last field has no comma after it and is stored here, so an empty text gives one field of
    // 0 and "1," gives 1 and 0.
    fields.push_back(value);
    return fields;
}

namespace {

// The field at `index`, 0 when the reply has fewer.
int FieldAt(const std::vector<int>& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : 0;
}

// The bar is left alone while it cannot take the focus; the read-back itself goes on.
void Advance(TransferPage& page)
{
    if (page.ProgressCanFocus()) {
        page.FocusProgress();
        page.StepProgress();
    }
}

void Place(TransferPage& page, int position)
{
    if (page.ProgressCanFocus())
        page.SetProgressPosition(position);
}

}  // namespace

// The port must be open. `expectedLength` is narrowed to a byte for CheckReply, so it has to stay
// at 255 or below.
char TSerialComm::ReadReply(int opcode, int a, int b, int expectedLength, int readSize, std::string& reply)
{
    const char status = Request(opcode, a, b, expectedLength);
    if (status != 'g')
        return status;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(readSize) + 1, 0);
    const int got = serial_.Read(buffer.data(), readSize);
    // Checks the full `readSize`, not just the bytes received; the rest of the buffer is zero.
    const char check = CheckReply(buffer.data(), readSize, static_cast<uint8_t>(expectedLength));
    if (check != 'g')
        return check;
    const uint8_t open = static_cast<uint8_t>(PairOf(CurrentFraming()).open);
    const auto end = buffer.begin() + std::max(got, 0);
    const auto at = std::find(buffer.begin(), end, open);
    // The checksum and closing character stay in `reply`. Its field 0 is the opcode, which is why
    // the readers take their data from later fields.
    reply.assign(at == end ? end : at + 1, end);
    return 'g';
}

// Products read before a failure stay in the tables.
char TSerialComm::ReadProducts(ReadBackTables& tables, TransferPage& page)
{
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < kp::kProductsPerDayPart; ++i) {
            std::string reply;
            const char status = ReadReply(kp::kGetProduct, d, i, kp::kProductReplyLength, 100, reply);
            if (status != 'g')
                return status;
            // Opcode, day part and index, then the name by position: its six
            // bytes may hold commas.
            std::size_t pos = 0;
            // Moves `pos` past the third comma, to the first byte of the name.
            for (int comma = 0; comma < 3 && pos != std::string::npos; ++comma) {
                pos = reply.find(',', pos);
                if (pos != std::string::npos)
                    ++pos;
            }
            // At least one byte must follow the name. This also keeps the substr below within
            // range, as it starts one past that byte's position.
            if (pos == std::string::npos || pos + kp::kNameBytes >= reply.size())
                return 'c';
            ReadBackProduct& p = tables.products[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)];
            p.name = reply.substr(pos, kp::kNameBytes);
            // Counting starts anew after the name and its comma, so field 0 is the ratio.
            const auto values = DecimalFields(std::string_view(reply).substr(pos + kp::kNameBytes + 1));
            p.ratio = static_cast<uint16_t>(FieldAt(values, 0));
            p.maxPerPan = static_cast<uint16_t>(FieldAt(values, 1));
            p.holdTime = static_cast<uint16_t>(FieldAt(values, 2));
            p.cookTime = static_cast<uint16_t>(FieldAt(values, 3));
            Advance(page);
        }
    return 'g';
}

namespace {

char ReadMasks(TSerialComm& comm, int opcode, int readSize, std::size_t first, ReadBackTables& tables,
               TransferPage& page)
{
    std::string reply;
    const char status = comm.ReadReply(opcode, 0, 0, kp::kMaskReplyLength, readSize, reply);
    if (status != 'g')
        return status;
    const auto fields = DecimalFields(reply);
    // Field 0 is the opcode, so mask k stands in field k + 1. `first` is 0 for the cross-over
    // masks and 4 for the Kestrin masks in the shared array.
    for (std::size_t k = 0; k < 4; ++k) {
        tables.marks[first + k] = static_cast<uint8_t>(FieldAt(fields, k + 1) & 0xFF);
        Advance(page);
    }
    return 'g';
}

}  // namespace

char TSerialComm::ReadCrossOverMasks(ReadBackTables& tables, TransferPage& page)
{
    return ReadMasks(*this, kp::kGetCrossOverMasks, 32, 0, tables, page);
}

char TSerialComm::ReadKestrinMasks(ReadBackTables& tables, TransferPage& page)
{
    return ReadMasks(*this, kp::kGetKestrinMasks, 31, 4, tables, page);
}

char TSerialComm::ReadPhuSlots(ReadBackTables& tables, TransferPage& page)
{
    // Older firmware is asked for two day parts only; the third one in the tables keeps what it
    // held.
    const int dayParts = version_ < kp::kVersionThreeDayParts ? 2 : 3;
    for (int d = 0; d < dayParts; ++d)
        for (int w = 0; w < kp::kWarmers; ++w) {
            std::string reply;
            const char status = ReadReply(kp::kGetPhuSlots, d, w, kp::kPhuReplyLength, 63, reply);
            if (status != 'g')
                return status;
            const auto fields = DecimalFields(reply);
            // A reply for another place than asked is out of step with the
            // request: it is not stored anywhere.
            if (FieldAt(fields, 1) != d || FieldAt(fields, 2) != w)
                return 'n';
            // Opcode, day part and warmer take fields 0 to 2, so the slots begin at field 3.
            for (std::size_t k = 0; k < 8; ++k)
                tables.phu[static_cast<std::size_t>(d)][static_cast<std::size_t>(w)][k] =
                    static_cast<uint8_t>(FieldAt(fields, k + 3) & 0xFF);
            Advance(page);
        }
    return 'g';
}

char TSerialComm::ReadHalfHourSales(ReadBackTables& tables, TransferPage& page)
{
    const bool wide = version_ >= kp::kVersionProfiles;
    for (int part = 0; part < kp::kHalfHourParts; ++part) {
        std::string reply;
        const char status = ReadReply(wide ? kp::kGetHalfHourSales4 : kp::kGetHalfHourSales, 0, part,
                                      wide ? kp::kHalfHourReply4Length : kp::kHalfHourReplyLength, 255, reply);
        if (status != 'g')
            return status;
        const auto fields = DecimalFields(reply);
        // Each part repeats the change-over time, and the last reply read is the one that stays.
        tables.changeOverMinutes = static_cast<uint16_t>(FieldAt(fields, 3));
        // The sixteen values begin at field 4. Part 1 with k = 5 is half hour 16 + 5 = 21 from
        // midnight, the one starting at 10:30.
        for (std::size_t k = 0; k < 16; ++k)
            tables.halfHours[static_cast<std::size_t>(part)][k] = static_cast<uint16_t>(FieldAt(fields, k + 4));
        Advance(page);
    }
    return 'g';
}

char TSerialComm::ReadAllTables(ReadBackTables& tables, TransferPage& page)
{
    const bool threeDayParts = version_ >= kp::kVersionThreeDayParts;
    const bool kestrin = version_ >= kp::kVersionKestrin;
    // One step for each product, mask, warmer and sales part: 48 + 4 + 4 + 27 + 3 = 86. Without
    // Kestrin masks it is 82, and with two day parts, so 18 warmer replies, 73. The fixed
    // positions set below are the running sums of the same counts.
    const int finalPosition = kestrin ? 86 : threeDayParts ? 82 : 73;
    if (page.ProgressCanFocus()) {
        page.FocusProgress();
        page.SetProgressPosition(0);
        page.SetProgressMax(finalPosition);
    }
    // The readers go through Request and would otherwise write to a closed port.
    EnsureOpen();
    char status = ReadProducts(tables, page);
    // A failed step skips the later ones but does not return, so that the port is closed at the
    // end in every case.
    if (status == 'g') {
        Place(page, 48);
        status = ReadCrossOverMasks(tables, page);
    }
    if (status == 'g') {
        Place(page, 52);
        if (kestrin) {
            status = ReadKestrinMasks(tables, page);
            if (status == 'g')
                Place(page, 56);
        }
    }
    if (status == 'g') {
        status = ReadPhuSlots(tables, page);
        if (status == 'g')
            Place(page, kestrin ? 83 : threeDayParts ? 79 : 70);
    }
    if (status == 'g') {
        status = ReadHalfHourSales(tables, page);
        if (status == 'g')
            Place(page, finalPosition);
    }
    serial_.Close();
    return status;
}

}  // namespace pallix
