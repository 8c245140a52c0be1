/*
 * Plays the kitchen controller's side of the serial protocol in memory. Receive cuts incoming
 * bytes into frames, HandleFrame checks the checksum and applies the configured faults, and Answer
 * stores a record in tables_ or builds the reply to a query. Partial frames, fault counters and
 * the error read pointer live in the object, so results depend on the order of calls. Dump prints
 * the resulting tables as text. The loaders at the end fill error records and products from
 * comma-separated files, and the error loader also serves a feed that is reread while the
 * simulator runs.
 */
#include "tools/KitchenSim.h"

#include "wire/ControllerCommands.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace pallix::sim {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads leading digits and stops at the first other character, so "25,0" gives 25 and "" or "-1"
// gives 0. Callers that must tell a bad number from zero have to check the digits themselves.
int ToInt(std::string_view s)
{
    int v = 0;
    bool any = false;
    for (char c : s) {
        if (!IsDigit(c))
            break;
        v = v * 10 + (c - '0');
        any = true;
    }
    return any ? v : 0;
}

// Empty fields in the middle are kept, but a trailing comma adds none: "1,,2" gives three fields
// and "1,2," gives two. Field-count checks below rely on this.
std::vector<std::string> SplitFields(std::string_view text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            break;
        }
        fields.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return fields;
}

// The value in decimal, zero-padded to `width` digits.
std::string Fmt(int width, int value)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

std::string JoinInts(const std::vector<int>& values)
{
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            s += ',';
        s += std::to_string(values[i]);
    }
    return s;
}

template <std::size_t N>
std::vector<int> Vec(const std::array<int, N>& a)
{
    return {a.begin(), a.end()};
}

// The byte in front of the name field of the two Chinese languages.
constexpr char kWideNameMark = '\xFE';

// Where a record's free-text field ends inside the frame body (`body`
// starts with the opcode): a closing character before it belongs to the
// text. A product name of the two Chinese languages carries the byte 254
// in front of its six bytes.
std::size_t FreeTextEnd(std::string_view body)
{
    // The opcode decides where free text ends, so it is read from the first two bytes even while
    // the frame is still arriving. An end of 0 means the record has no free text and any closing
    // character counts.
    const int opcode = body.size() >= 2 ? ToInt(body.substr(0, 2)) : 0;
    switch (opcode) {
    case kp::kProduct:
    case kp::kProductProfile:
        // "19,d,ii," + name
        return 8 + kp::kNameBytes + (body.size() > 8 && body[8] == kWideNameMark ? 1 : 0);
    case kp::kForecastLabel:
        return 6 + 9;  // "56,ww," + label and two blanks
    default:
        return 0;
    }
}

std::vector<int> IntsFrom(const std::vector<std::string>& fields, std::size_t first)
{
    std::vector<int> v;
    for (std::size_t i = first; i < fields.size(); ++i)
        v.push_back(ToInt(fields[i]));
    return v;
}

bool ValidDayPart(int d, int parts)
{
    return d >= 0 && d < parts;
}

}  // namespace

// Keeps the dump printable and one entry per line: a byte 0xFE becomes "%FE" and a newline "%0A".
// The percent sign is escaped as well, so an escape can't be confused with literal text. The loop
// variable is unsigned because a negative char would print more than two hex digits.
std::string DumpEscape(std::string_view bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c > 0x7E || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Warmer slots start as empty pans rather than 0, and products get four zero values, so queries
// and Dump have full rows before any record arrives.
KitchenController::KitchenController(const SimOptions& options)
    : options_(options)
{
    tables_.version = options.version;
    for (auto& part : tables_.phu)
        for (auto& warmer : part)
            warmer.fill(kp::kEmptyPanSlot);
    for (auto& list : tables_.products)
        for (auto& p : list)
            p.values.assign(4, 0);
}

// Tells Receive whether a framing character may be taken as such. For "19,0,05,AB" the text runs
// to byte 14, so a closing brace after these 10 bytes belongs to the name. With fewer than two
// bytes the opcode is unknown, and framing characters are obeyed.
bool KitchenController::FrameComplete() const
{
    if (frame_.size() < 2)
        return true;
    return frame_.size() >= FreeTextEnd(frame_);
}

// A frame may be spread over several calls, since inFrame_, framing_ and frame_ keep their state
// between them. Bytes outside a frame are dropped. One call can return replies to several frames,
// in the order in which the frames ended.
std::vector<ReplyChunk> KitchenController::Receive(std::string_view bytes)
{
    std::vector<ReplyChunk> out;
    // The echo modes bypass framing entirely: tables and frame counters stay untouched. The empty
    // check must come first because the changed echo indexes into the copy.
    if (options_.echo || options_.echoChanged || options_.echoLonger) {
        if (bytes.empty())
            return out;
        std::string back(bytes);
        if (options_.echoChanged)
            back[back.size() > 1 ? 1 : 0] ^= 0x01;
        if (options_.echoLonger)
            back += 'U';
        out.push_back({std::chrono::milliseconds(0), std::move(back)});
        return out;
    }
    for (char c : bytes) {
        if (!inFrame_) {
            const auto framing = FramingOfOpen(c);
            if (framing) {
                inFrame_ = true;
                framing_ = *framing;
                frame_.clear();
            }
            continue;
        }
        // Just the closing character that pairs with the opening one ends the frame; the other
        // framing's closing character is ordinary data.
        if (c == PairOf(framing_).close && FrameComplete()) {
            inFrame_ = false;
            for (auto& chunk : HandleFrame(framing_, frame_))
                out.push_back(std::move(chunk));
            continue;
        }
        // An opening character inside a frame starts it anew (a frame cut
        // short by the sender), except inside a free-text field.
        if (FramingOfOpen(c) && FrameComplete()) {
            framing_ = *FramingOfOpen(c);
            frame_.clear();
            continue;
        }
        frame_ += c;
        // Bounds a frame whose end never comes. At 513 bytes it is abandoned without a reply, and
        // input is skipped until the next opening character.
        if (frame_.size() > 512)
            inFrame_ = false;
    }
    return out;
}

// The order of the steps decides what a fault leaves behind. A silent fault returns before Answer,
// so the record is not stored; a lost reply returns after it, so the tables have changed although
// the sender hears nothing.
std::vector<ReplyChunk> KitchenController::HandleFrame(Framing framing, const std::string& body)
{
    ++tables_.framesReceived;
    bool candidate = true;
    // With a fault command set, frames are compared by their first field, which must be one to
    // three digits. The digit check keeps damaged text such as "2x" from passing as command 2.
    // Other frames neither fail nor advance the fault count.
    if (options_.faultCommand >= 0) {
        const auto first = body.find(',');
        const std::string_view command = std::string_view(body).substr(0, first);
        candidate = !command.empty() && command.size() <= 3 &&
                    std::all_of(command.begin(), command.end(), [](char c) { return IsDigit(c); }) &&
                    ToInt(command) == options_.faultCommand;
    }
    if (candidate)
        ++tables_.faultCandidates;
    // Numbers the candidates after the ones let through. With faultsAfter 2 and faultFrames 1, the
    // first two get nth -1 and 0 and pass, the third gets 1 and fails, and the fourth gets 2 and
    // passes again. A negative faultFrames sets no upper limit.
    const int nth = tables_.faultCandidates - options_.faultsAfter;
    const bool faulty = candidate && nth > 0 && (options_.faultFrames < 0 || nth <= options_.faultFrames);
    // Such frames are counted in framesReceived but get no answer and store nothing.
    if (options_.stxOnly && framing == Framing::Braces)
        return {};
    if (faulty && options_.silent)
        return {};

    std::string reply;
    bool isRecord = false;
    const auto comma = body.rfind(',');
    // The body must end in a comma and exactly three digits. The checksum is taken over everything
    // up to and including that comma. The size test comes first so that the three digit lookups
    // stay inside the body.
    const bool checksumOk = comma != std::string::npos && body.size() - comma - 1 == 3 &&
                            IsDigit(body[comma + 1]) && IsDigit(body[comma + 2]) && IsDigit(body[comma + 3]) &&
                            ToInt(std::string_view(body).substr(comma + 1)) ==
                                TextChecksum(std::string_view(body).substr(0, comma + 1));
    if (!checksumOk) {
        reply = "b";
        isRecord = true;
    } else {
        // The text keeps its trailing comma, because Answer relies on it for positional records;
        // the split fields are made without it.
        const std::string text = body.substr(0, comma + 1);
        reply = Answer(framing, text, SplitFields(std::string_view(text).substr(0, text.size() - 1)), isRecord);
    }

    // With goodOnTry 3, two identical copies of a record get "b" and the third gets "g". A
    // different body restarts the count, and so does success. Answer has already run by now, so
    // the refused copies are stored and listed in received too.
    if (isRecord && reply == "g" && options_.goodOnTry > 1) {
        if (body == lastRecord_)
            ++copies_;
        else
            copies_ = 1;
        lastRecord_ = body;
        if (copies_ < options_.goodOnTry)
            reply = "b";
        else
            copies_ = 0;
    }
    if (faulty && options_.loseReply)
        return {};
    if (faulty && options_.refuse)
        reply = "b";
    // These faults damage framed replies to queries. One-letter record answers are left alone, as
    // is a reply that refuse has just turned into "b", which the size test excludes.
    if (faulty && !isRecord && reply.size() > 1) {
        if (options_.wrongChecksum) {
            // Raise the last checksum digit by one (9 wraps to 0).
            char& digit = reply[reply.size() - 2];
            if (IsDigit(digit))
                digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
        }
        // Cuts the closing character and the last checksum digit, so the receiver sees a frame
        // that never ends.
        if (options_.shortReply)
            reply.resize(reply.size() - 2);
        // Overwrites the inside but keeps the first and last byte, so the damage shows up in the
        // content and not in the framing.
        if (options_.garbledFrame)
            for (std::size_t i = 1; i + 1 < reply.size(); ++i)
                reply[i] = "x#7@Qz!k"[i % 8];
    }
    if (faulty && options_.garbage) {
        for (std::size_t i = 0; i < reply.size(); ++i)
            reply[i] = "x#7@Qz!k"[i % 8];
    }
    // A 15-byte reply goes out as 7 bytes at once and 8 after splitDelay. One-byte replies can't
    // be split and stay whole.
    if (faulty && options_.splitReply && reply.size() > 1) {
        const std::size_t half = reply.size() / 2;
        return {{std::chrono::milliseconds(0), reply.substr(0, half)}, {options_.splitDelay, reply.substr(half)}};
    }
    if (reply.empty())
        return {};
    return {{std::chrono::milliseconds(0), reply}};
}

// Rereads the whole feed file and appends the records beyond feedTaken_. That counter is not reset
// when the error buffer is cleared, so cleared records don't come back. The local vector matters:
// the loader may have added lines before failing, and those must not reach the tables.
void KitchenController::PullErrorsFeed()
{
    if (options_.errorsFeed.empty())
        return;
    std::vector<ErrorRecord> feed;
    std::string error;
    // A file being written may end in a broken line: try again next time.
    if (!LoadErrorRecords(options_.errorsFeed, feed, error))
        return;
    for (; feedTaken_ < feed.size(); ++feedTaken_)
        tables_.errors.push_back(feed[feedTaken_]);
}

// Serves the error buffer through a read pointer that survives between calls. Get-all rewinds it
// and then falls through to deliver the first record, so it returns one record like get-next does.
// Get-last repeats the previous one without moving the pointer.
std::string KitchenController::NextErrorRecord(Framing framing, int opcode)
{
    auto& t = tables_;
    ErrorRecord r{};
    if (opcode == kp::kGetAll || opcode == kp::kGetNext)
        PullErrorsFeed();
    switch (opcode) {
    case kp::kGetAll:
        t.readPointer = 0;
        [[fallthrough]];
    case kp::kGetNext:
        // Past the end, the blank record is sent and remembered as the last one. The pointer stays
        // put, so a record appended later is delivered by the next get-next.
        if (t.readPointer < t.errors.size())
            r = t.errors[t.readPointer++];
        t.lastSent = r;
        break;
    case kp::kGetLast:
        r = t.lastSent;
        break;
    default:  // clear, erase
        t.errors.clear();
        t.readPointer = 0;
        t.lastSent = {};
        ++t.clears;
        break;
    }
    return FormatErrorRecord(r, framing);
}

// Dispatches on the opcode. The text carries its trailing comma and f holds the same data split,
// opcode first, so parameters start at f[1]. isRecord tells HandleFrame that the answer is a bare
// "g" or "b", which selects the retry and fault rules that apply.
std::string KitchenController::Answer(Framing framing, const std::string& text,
                                      const std::vector<std::string>& f, bool& isRecord)
{
    auto& t = tables_;
    const int op = ToInt(text);
    const int version = t.version;
    // Only accepted records enter received, which Dump prints in order of arrival. Refused queries
    // also go through here and are marked as records.
    auto record = [&](bool accepted) {
        isRecord = true;
        if (accepted)
            t.received.push_back(text);
        return std::string(accepted ? "g" : "b");
    };
    auto reply = [&](const std::string& fields) { return "g" + BuildReplyFrame(fields, framing); };
    // A missing field reads as 0, so branches that need a full row check f.size() themselves
    // before using it.
    auto at = [&](std::size_t i) { return i < f.size() ? ToInt(f[i]) : 0; };

    switch (op) {
    case kp::kHalfHourSales:
    case kp::kHalfHourSales4: {
        const int part = at(1);
        // 19 fields are the opcode, the part, the change-over value and 16 sales values.
        if (!ValidDayPart(part, 3) || f.size() < 19)
            return record(false);
        auto& h = t.halfHours[static_cast<std::size_t>(part)];
        h.opcode = op;
        h.changeOver = at(2);
        for (std::size_t i = 0; i < 16; ++i)
            h.values[i] = at(3 + i);
        return record(true);
    }
    case kp::kPhuSlots: {
        const int d = at(1), w = at(2);
        // The third day part exists from kVersionThreeDayParts on; older versions refuse it. 11
        // fields are the opcode, day part, warmer and eight slots.
        if (!ValidDayPart(d, version >= kp::kVersionThreeDayParts ? 3 : 2) || w < 0 || w > 8 || f.size() < 11)
            return record(false);
        for (std::size_t k = 0; k < 8; ++k)
            t.phu[static_cast<std::size_t>(d)][static_cast<std::size_t>(w)][k] = at(3 + k);
        return record(true);
    }
    case kp::kProduct:
    case kp::kProductProfile: {
        // Positional: the name may hold any byte, commas included.
        const std::size_t nameEnd = FreeTextEnd(text);
        // The comma right after the name proves that the fixed layout holds. For "19,1,05," plus
        // six letters it must stand at index 14, or at 15 when the name carries the mark byte.
        if (text.size() < nameEnd + 1 || text[nameEnd] != ',')
            return record(false);
        const int d = ToInt(std::string_view(text).substr(3, 1));
        const int i = ToInt(std::string_view(text).substr(5, 2));
        if (!ValidDayPart(d, 2) || i < 0 || i > 23)
            return record(false);
        Product& p = t.products[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)];
        p.opcode = op;
        // The six name bytes, without the mark of the Chinese languages.
        p.name = text.substr(nameEnd - kp::kNameBytes, kp::kNameBytes);
        // Takes what follows the name, without the final comma. If nothing follows, the start
        // equals the text's size and substr gives an empty view, so the values become four zeros.
        // Profile records may bring more than four, and these are kept.
        p.values = IntsFrom(SplitFields(std::string_view(text).substr(nameEnd + 1, text.size() - nameEnd - 2)), 0);
        if (p.values.size() < 4)
            p.values.resize(4, 0);
        return record(true);
    }
    case kp::kCrossOverMasks:
    case kp::kKestrinMasks: {
        if (f.size() < 5 || (op == kp::kKestrinMasks && version < kp::kVersionKestrin))
            return record(false);
        auto& masks = op == kp::kCrossOverMasks ? t.crossOver : t.kestrin;
        for (std::size_t i = 0; i < 4; ++i)
            masks[i] = at(1 + i);
        return record(true);
    }
    case kp::kClock:
    case kp::kClockShort:
        // Both clock forms share one table entry; the opcode is kept beside it so that Dump can
        // show which form came last.
        t.clock = IntsFrom(f, 1);
        t.clockOpcode = op;
        return record(true);
    case kp::kRestaurant:
        if (options_.olderFirmware)
            return record(false);
        t.restaurant = {at(1), at(2)};
        t.restaurantSet = true;
        return record(true);
    case kp::kBegin:
    case kp::kEnd:
        if (version < kp::kVersionProfiles)
            return record(false);
        (op == kp::kBegin ? t.begin : t.end) = IntsFrom(f, 1);
        return record(true);
    case kp::kForecastLabel:
        // The label is fixed at nine bytes after "56,ww,", so the text needs at least 16 bytes
        // including its final comma. Cutting by position lets the label contain commas.
        if (version < kp::kVersionProfiles || text.size() < FreeTextEnd(text) + 1)
            return record(false);
        t.labelWeekday = ToInt(std::string_view(text).substr(3, 2));
        t.label = text.substr(6, 9);
        return record(true);

    case kp::kGetVersion:
        return reply("25," + Fmt(3, version));
    case kp::kGetProduct:
    case kp::kGetProductName: {
        if (op == kp::kGetProductName && options_.olderFirmware)
            return record(false);
        const int d = at(1), i = at(2);
        if (!ValidDayPart(d, 2) || i < 0 || i > 23)
            return record(false);
        const Product& p = t.products[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)];
        if (op == kp::kGetProductName)
            return reply("27," + Fmt(2, i) + "," + p.name);
        std::string fields = "20," + Fmt(1, d) + "," + Fmt(2, i) + "," + p.name;
        // Sends exactly four values, even for a product that was stored with more through a
        // profile record.
        for (std::size_t k = 0; k < 4; ++k)
            fields += "," + Fmt(3, k < p.values.size() ? p.values[k] : 0);
        return reply(fields);
    }
    case kp::kGetCrossOverMasks:
    case kp::kGetKestrinMasks: {
        if (op == kp::kGetKestrinMasks && version < kp::kVersionKestrin)
            return record(false);
        const auto& masks = op == kp::kGetCrossOverMasks ? t.crossOver : t.kestrin;
        std::string fields = Fmt(2, op);
        for (int m : masks)
            fields += "," + Fmt(3, m);
        return reply(fields);
    }
    case kp::kGetPhuSlots: {
        const int d = at(1), w = at(2);
        // Reading accepts the third day part in any version, unlike storing; before anything is
        // stored there it returns empty pans.
        if (!ValidDayPart(d, 3) || w < 0 || w > 8)
            return record(false);
        std::string fields = "22," + Fmt(1, d) + "," + Fmt(2, w);
        for (int s : t.phu[static_cast<std::size_t>(d)][static_cast<std::size_t>(w)])
            fields += "," + Fmt(3, s);
        return reply(fields);
    }
    case kp::kGetHalfHourSales:
    case kp::kGetHalfHourSales4: {
        const int part = at(2);
        if (!ValidDayPart(part, 3))
            return record(false);
        const auto& h = t.halfHours[static_cast<std::size_t>(part)];
        // The width follows the query, not the opcode the sales were stored with. It is a minimum,
        // so 1234 asked for with width 3 still takes four digits.
        const int width = op == kp::kGetHalfHourSales ? 3 : 4;
        std::string fields = Fmt(2, op) + ",0," + Fmt(2, part) + "," + Fmt(4, h.changeOver);
        for (int v : h.values)
            fields += "," + Fmt(width, v);
        return reply(fields);
    }
    case kp::kGetAll:
    case kp::kGetNext:
    case kp::kGetLast:
    case kp::kClearBuffer:
    case kp::kEraseBuffer:
        return NextErrorRecord(framing, op);
    default:
        return record(false);
    }
}

// Writes key=value lines in a fixed order, so two dumps can be compared line by line. Clock,
// restaurant and label stay blank until set, which keeps "never received" apart from zeros.
std::string KitchenController::Dump() const
{
    const auto& t = tables_;
    std::ostringstream o;
    o << "version=" << t.version << '\n';
    o << "clock=" << (t.clockOpcode ? std::to_string(t.clockOpcode) + ":" + JoinInts(t.clock) : "") << '\n';
    o << "restaurant=" << (t.restaurantSet ? JoinInts(Vec(t.restaurant)) : "") << '\n';
    for (std::size_t p = 0; p < 3; ++p) {
        const auto& h = t.halfHours[p];
        o << "halfhour." << p << '=' << h.opcode << ':' << h.changeOver << ':' << JoinInts(Vec(h.values)) << '\n';
    }
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t w = 0; w < 9; ++w)
            o << "phu." << d << '.' << w << '=' << JoinInts(Vec(t.phu[d][w])) << '\n';
    for (std::size_t d = 0; d < 2; ++d)
        for (std::size_t i = 0; i < 24; ++i) {
            const Product& p = t.products[d][i];
            o << "product." << d << '.' << i << '=' << p.opcode << ':' << DumpEscape(p.name) << ':'
              << JoinInts(p.values) << '\n';
        }
    o << "crossover=" << JoinInts(Vec(t.crossOver)) << '\n';
    o << "kestrin=" << JoinInts(Vec(t.kestrin)) << '\n';
    o << "begin=" << JoinInts(t.begin) << '\n';
    o << "end=" << JoinInts(t.end) << '\n';
    o << "label=" << (t.labelWeekday >= 0 ? std::to_string(t.labelWeekday) + ":" + DumpEscape(t.label) : "") << '\n';
    o << "errors=" << t.errors.size() << '\n';
    o << "readpointer=" << t.readPointer << '\n';
    o << "clears=" << t.clears << '\n';
    o << "frames=" << t.framesReceived << '\n';
    for (const auto& r : t.received)
        o << "record=" << DumpEscape(r) << '\n';
    return o.str();
}

namespace {

// Calls `take`(fields, line number) for each line of a preload file that is
// neither empty nor a '#' comment; stops at the first line it refuses.
template <typename Take>
bool ForEachDataLine(const std::string& path, std::string& error, const char* expected, Take take)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before comments and blank lines are skipped, so the number in the error text
        // matches the line in an editor.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (!take(SplitFields(line))) {
            error = path + ":" + std::to_string(number) + ": expected " + expected;
            return false;
        }
    }
    return true;
}

}  // namespace

// Each line needs exactly four all-digit fields; this stricter check is needed because ToInt would
// read "12x" as 12. Records before a bad line are already in `out` when false is returned.
bool LoadErrorRecords(const std::string& path, std::vector<ErrorRecord>& out, std::string& error)
{
    return ForEachDataLine(path, error, "minute,field2,event,field4", [&](const std::vector<std::string>& f) {
        bool ok = f.size() == 4;
        for (const auto& s : f)
            ok = ok && !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
        if (ok)
            out.push_back({ToInt(f[0]), ToInt(f[1]), ToInt(f[2]), ToInt(f[3])});
        return ok;
    });
}

bool LoadProducts(const std::string& path, ControllerTables& tables, std::string& error)
{
    return ForEachDataLine(path, error, "daypart,index,name[,ratio,max,hold,cook]",
                           [&](const std::vector<std::string>& f) {
        // With fewer than three fields the index becomes -1, and the range test then refuses the
        // line before f[2] is touched.
        const int d = f.size() >= 3 ? ToInt(f[0]) : -1;
        const int i = f.size() >= 3 ? ToInt(f[1]) : -1;
        if (!ValidDayPart(d, 2) || i < 0 || i > 23 || f[2].size() > kp::kNameBytes)
            return false;
        Product& p = tables.products[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)];
        // Names are padded with blanks to the fixed width that replies need: "FRIES" becomes
        // "FRIES ". Longer names have been refused above, so the subtraction can't go below zero.
        p.name = f[2] + std::string(kp::kNameBytes - f[2].size(), ' ');
        p.values = IntsFrom(f, 3);
        // Fills missing values up to four with zeros but never cuts a longer list.
        p.values.resize(std::max<std::size_t>(p.values.size(), 4), 0);
        return true;
    });
}

}  // namespace pallix::sim
