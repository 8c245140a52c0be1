#pragma once
// The kitchen controller's protocol over one COM port: records with up to
// four tries answered by one status byte, requests answered by "g" and a
// checksummed reply frame, the firmware version and the DTR/RTS lines.
// Status letters: 'g' good, 'b' reply checksum wrong, 'c' reply
// incomplete, 't' time-out.

#include "wire/CSerial.h"
#include "wire/ControllerCommands.h"
#include "wire/ControllerFrame.h"
#include "controller/ReadBackTables.h"
#include "controller/TransferPage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

class TSerialComm {
public:
    // Gives the main window's language index, asked each time a frame is
    // built or a reply examined (5: STX/ETX framing, else braces).
    using LanguageIndexSource = std::function<int()>;
    // Called after every try of a record (the send page advances its
    // progress bar there).
    using TryObserver = std::function<void()>;

    explicit TSerialComm(LanguageIndexSource languageIndex = {});
    ~TSerialComm();
    TSerialComm(const TSerialComm&) = delete;
    TSerialComm& operator=(const TSerialComm&) = delete;

    void SetLanguageIndexSource(LanguageIndexSource source);
    void SetTryObserver(TryObserver observer);

    // Stores port and baud rate for later reopening, opens the port. Every
    // caller passes 19200, no parity ('N'), 8 and 1; the line is always set
    // to 8N1.
    bool Open(uint8_t port, uint16_t baud, char parity = 'N', int dataBits = 8, int stopBits = 1);
    // Opens the port when closed (stored settings), then sets the lines:
    // bit 0 DTR on, bit 1 RTS on. The port stays open.
    bool SetLines(uint8_t flags);
    // Frames `text` with its checksum and sends it with up to four tries;
    // 'g' when a try was answered "g", else 't'. Opens the port when
    // closed and closes it at the end. A try whose frame could not be
    // written fully counts as failed.
    char SendRecord(std::string_view text);
    // Sends "%02d,%1d,%02d," framed, with up to two tries, until at least
    // `expectedLength` bytes wait; 'g' or 't'. Neither opens, closes nor
    // reads: the caller reads with Serial().Read and checks with CheckReply.
    char Request(int opcode, int a, int b, int expectedLength);
    // 'g', 'b' or 'c' for the reply in `buffer`; scans at most `n` bytes
    // from its start for the closing character.
    char CheckReply(const uint8_t* buffer, int size, uint8_t n) const;
    char CheckReply(std::string_view buffer, uint8_t n) const;
    // Request 25 and the version; version 0 on any failure.
    char ReadVersion();
    void SetVersion(int16_t version) { version_ = version; }
    int16_t GetVersion() const { return version_; }

    // The read-back: opens the port when closed, runs the readers below in
    // order (Kestrin masks from firmware 400 only) into `tables`, sets the
    // progress positions on `page` while its bar can take the focus, closes
    // the port. The first status other than 'g', or 'g'. A PHU reply that
    // names another day part or warmer than asked gives 'n'.
    char ReadAllTables(ReadBackTables& tables, TransferPage& page);
    char ReadProducts(ReadBackTables& tables, TransferPage& page);
    char ReadCrossOverMasks(ReadBackTables& tables, TransferPage& page);
    char ReadKestrinMasks(ReadBackTables& tables, TransferPage& page);
    char ReadPhuSlots(ReadBackTables& tables, TransferPage& page);
    char ReadHalfHourSales(ReadBackTables& tables, TransferPage& page);
    // One read-back request: sends it, reads up to `readSize` bytes and
    // checks the reply. On 'g' `reply` holds the bytes after the opening
    // character.
    char ReadReply(int opcode, int a, int b, int expectedLength, int readSize, std::string& reply);

    // The framing now in force, from the language index.
    Framing CurrentFraming() const;
    // The framed text as it goes on the line.
    std::string Frame(std::string_view text) const;

    CSerial& Serial() { return serial_; }
    uint8_t Port() const { return port_; }
    uint16_t Baud() const { return baud_; }
    void Close() { serial_.Close(); }

private:
    void EnsureOpen();
    bool WriteFrame(const std::string& frame);

    CSerial serial_;
    uint8_t port_ = 0;
    uint16_t baud_ = 19200;
    int16_t version_ = 0;
    LanguageIndexSource languageIndex_;
    TryObserver tryObserver_;
};

// Comma-separated decimal fields of a controller reply; a field without
// digits is 0, one too long for an int stops at INT_MAX.
std::vector<int> DecimalFields(std::string_view text);

}  // namespace pallix
