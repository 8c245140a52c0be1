#pragma once
// The simulated kitchen controller: its tables, its answers to every
// command of the protocol in either framing, and the faults it can be told
// to make. KitchenController is the controller itself (bytes in, replies
// out); KitchenSimServer serves one controller per pseudo-terminal.

#include "wire/ControllerFrame.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pallix::sim {

struct SimOptions {
    int version = 500;          // firmware version answered to request 25
    bool silent = false;        // answers nothing
    bool wrongChecksum = false; // reply frames carry checksum + 1
    bool shortReply = false;    // reply frames lose their last two bytes
    bool splitReply = false;    // replies come in two parts, `splitDelay` apart
    bool garbage = false;       // answers bytes that mean nothing
    bool garbledFrame = false;  // reply frames keep their ends, what lies between means nothing
    bool refuse = false;        // answers "b" to everything
    int goodOnTry = 1;          // a record is answered "b" until its N-th copy
    bool stxOnly = false;       // frames in braces get no answer
    bool echo = false;          // loop-back: every byte comes straight back
    bool echoChanged = false;   // loop-back, with the second byte of each chunk altered
    bool echoLonger = false;    // loop-back, with one byte more after each chunk
    bool olderFirmware = false; // "b" to records 40 and requests 27 (older controllers)
    int faultFrames = -1;       // the faults above hit only the first N frames (-1: all)
    int faultCommand = -1;      // the faults hit only replies to this request (-1: all);
                                // faultFrames then counts those requests only
    int faultsAfter = 0;        // the faults spare the first N frames (or requests of faultCommand)
    bool loseReply = false;     // the request is carried out, its reply is lost
    std::chrono::milliseconds splitDelay{40};
    // Error records appended to this file while the controller runs join
    // its buffer (lines as --errors; read before each request for a record).
    std::string errorsFeed;
};

struct Product {
    std::string name = std::string(6, ' ');  // 6 bytes as received
    std::vector<int> values;                  // ratio, max per pan, hold, cook, ...
    int opcode = 0;                           // 19 or 49 when sent
};

struct HalfHourPart {
    int changeOver = 0;
    std::array<int, 16> values{};
    int opcode = 0;
};

struct ControllerTables {
    int version = 500;
    std::vector<int> clock;            // last record 31 (6 values) or 39 (2 values)
    int clockOpcode = 0;
    std::array<int, 2> restaurant{};   // record 40
    bool restaurantSet = false;
    std::array<HalfHourPart, 3> halfHours{};
    std::array<std::array<std::array<int, 8>, 9>, 3> phu{};
    std::array<std::array<Product, 24>, 2> products{};
    std::array<int, 4> crossOver{};
    std::array<int, 4> kestrin{};
    std::vector<int> begin;            // record 45
    std::vector<int> end;              // record 46
    int labelWeekday = -1;             // record 56
    std::string label;
    std::vector<ErrorRecord> errors;   // the error buffer
    std::size_t readPointer = 0;       // next record of GetNext
    ErrorRecord lastSent{};            // for GetLast
    std::vector<std::string> received; // every accepted record text, in order
    int framesReceived = 0;
    int faultCandidates = 0;  // frames the faults may hit
    int clears = 0;
};

// A reply part: bytes written after a pause.
struct ReplyChunk {
    std::chrono::milliseconds delay{0};
    std::string bytes;
};

class KitchenController {
public:
    explicit KitchenController(const SimOptions& options);

    // Bytes from the line; the replies to write, in order.
    std::vector<ReplyChunk> Receive(std::string_view bytes);

    ControllerTables& Tables() { return tables_; }
    const ControllerTables& Tables() const { return tables_; }
    // The tables as text lines "key=value" (bytes outside 0x20-0x7E and
    // '%' written as %XX).
    std::string Dump() const;

private:
    std::vector<ReplyChunk> HandleFrame(Framing framing, const std::string& body);
    std::string Answer(Framing framing, const std::string& text, const std::vector<std::string>& fields,
                       bool& isRecord);
    std::string NextErrorRecord(Framing framing, int opcode);
    bool FrameComplete() const;

    SimOptions options_;
    ControllerTables tables_;
    std::string frame_;     // body of the frame being received
    bool inFrame_ = false;
    Framing framing_ = Framing::Braces;
    std::string lastRecord_;  // for the N-th try rule
    int copies_ = 0;
    void PullErrorsFeed();
    std::size_t feedTaken_ = 0;  // records of the feed already in the buffer
};

// Preloads: error records, one a line "minute,field2,event,field4"; product
// names and values, "daypart,index,name[,ratio,max,hold,cook]". Lines
// starting with '#' are skipped. False with a message on a broken line.
bool LoadErrorRecords(const std::string& path, std::vector<ErrorRecord>& out, std::string& error);
bool LoadProducts(const std::string& path, ControllerTables& tables, std::string& error);
// Escapes bytes for the dump.
std::string DumpEscape(std::string_view bytes);

class KitchenSimServer {
public:
    explicit KitchenSimServer(const SimOptions& options);
    ~KitchenSimServer();
    KitchenSimServer(const KitchenSimServer&) = delete;
    KitchenSimServer& operator=(const KitchenSimServer&) = delete;

    // Opens a pseudo-terminal and, unless `link` is empty, points the
    // symbolic link `link` at its device (replacing an older link).
    bool AddPort(const std::string& link, std::string& error);
    std::size_t PortCount() const { return ports_.size(); }
    std::string DevicePath(std::size_t i) const;
    KitchenController& Controller(std::size_t i);

    // Serves until Stop (from any thread or a signal handler).
    void Run();
    void Stop();
    // Asks the serving loop to write the dump file.
    void RequestDump();
    void SetDumpFile(const std::string& path) { dumpFile_ = path; }
    // Writes every controller's tables to the dump file (temp + rename).
    bool WriteDump() const;
    std::string DumpAll() const;

private:
    struct Port;
    void ServePort(Port& port);
    std::vector<std::unique_ptr<Port>> ports_;
    SimOptions options_;
    std::string dumpFile_;
    int wake_[2] = {-1, -1};
};

// The program: parses the command line, serves, exits 0 (2 on bad usage).
int KitchenSimMain(int argc, char** argv);

}  // namespace pallix::sim
