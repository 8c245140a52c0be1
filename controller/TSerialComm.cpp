#include "controller/TSerialComm.h"

#include "controller/ControllerTiming.h"

#include <algorithm>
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

Framing TSerialComm::CurrentFraming() const
{
    return FramingForLanguage(languageIndex_ ? languageIndex_() : 0);
}

std::string TSerialComm::Frame(std::string_view text) const
{
    return BuildFrame(text, CurrentFraming());
}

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

char TSerialComm::SendRecord(std::string_view text)
{
    const std::string frame = Frame(text);
    EnsureOpen();
    const ControllerTiming timing = CurrentControllerTiming();
    bool good = false;
    for (int attempt = 0; attempt < timing.recordTries && !good; ++attempt) {
        if (WriteFrame(frame)) {
            if (serial_.WaitForBytes(1, WaitDeadline(timing.recordAnswerWait, timing))) {
                uint8_t answer[256];
                if (serial_.Read(answer, sizeof answer) > 0)
                    good = answer[0] == 'g';
            }
        }
        if (tryObserver_)
            tryObserver_();
    }
    serial_.Close();
    return good ? 'g' : 't';
}

char TSerialComm::Request(int opcode, int a, int b, int expectedLength)
{
    const std::string frame = Frame(RequestText(opcode, a, b));
    const ControllerTiming timing = CurrentControllerTiming();
    for (int attempt = 0; attempt < timing.requestTries; ++attempt) {
        if (!WriteFrame(frame))
            continue;
        if (serial_.WaitForBytes(expectedLength, WaitDeadline(timing.requestReplyWait, timing)))
            return 'g';
    }
    return 't';
}

char TSerialComm::CheckReply(std::string_view buffer, uint8_t n) const
{
    return CheckReply(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<int>(buffer.size()), n);
}

char TSerialComm::CheckReply(const uint8_t* buffer, int size, uint8_t n) const
{
    const FramePair pair = PairOf(CurrentFraming());
    const int limit = std::min<int>(n, size);
    if (limit <= 0)
        return 'c';
    // 1. The closing character, else the n-th byte stands for it.
    int close = limit - 1;
    for (int i = 0; i < limit; ++i) {
        if (buffer[i] == static_cast<uint8_t>(pair.close)) {
            close = i;
            break;
        }
    }
    // 2. The checksum, read backwards up to its comma.
    int pos = close - 1;
    int written = 0;
    int weight = 1;
    int scanned = 0;
    for (;;) {
        if (pos < 0 || scanned > n)
            return 'c';
        if (buffer[pos] == ',')
            break;
        written += (static_cast<int>(buffer[pos]) - '0') * weight;
        weight *= 10;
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
        if (buffer[pos] == static_cast<uint8_t>(pair.open))
            break;
        sum += buffer[pos];
        --pos;
        ++scanned;
    }
    const int writtenMod = ((written % 256) + 256) % 256;
    return static_cast<int>(sum % 256) == writtenMod ? 'g' : 'b';
}

char TSerialComm::ReadVersion()
{
    const char status = Request(kp::kGetVersion, 0, 0, kp::kVersionReplyLength);
    if (status != 'g') {
        version_ = 0;
        return status;
    }
    uint8_t reply[64] = {};
    serial_.Read(reply, 63);
    const char check = CheckReply(reply, 63, kp::kVersionCheckLength);
    if (check != 'g') {
        version_ = 0;
        return check;
    }
    const char open = PairOf(CurrentFraming()).open;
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

}  // namespace pallix
