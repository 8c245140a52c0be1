// Replies of a kitchen controller as they arrive on the line: checked as
// the plan send and the read-back check them, matched against the fixed
// reply layouts and read as error-buffer records, in both framings.

#include "wire/ControllerFrame.h"
#include "controller/TSerialComm.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply = fuzz::AsText(data, size);
    for (const int language : {0, 5}) {
        TSerialComm comm([language] { return language; });
        for (const uint8_t scan : {uint8_t{0}, uint8_t{18}, uint8_t{36}, uint8_t{255}}) {
            (void)comm.CheckReply(reply, scan);
            (void)comm.CheckReply(data, static_cast<int>(size), scan);
        }
    }
    (void)ReplyChecksumOk(reply);
    if (!reply.empty()) (void)FramingOfOpen(reply.front());
    for (const ReplyLayout* layout : {&ProductReplyLayout(), &ProductNameReplyLayout(), &ErrorRecordLayout()})
        (void)MatchesLayout(reply, *layout);
    if (const auto record = ParseErrorRecord(reply)) {
        (void)record->IsEnd();
        (void)FormatErrorRecord(*record, Framing::Braces);
        (void)FormatErrorRecord(*record, Framing::StxEtx);
    }
    (void)TextChecksum(reply);
    return 0;
}
