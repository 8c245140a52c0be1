// What an FTP server sends back, as the FTP client reads it: reply lines
// (multi-line replies included, the greeting read strictly), the quoted
// path of a 257 reply, and a name listing.

#include "platform/FtpClient.h"
#include "fuzz/FuzzSupport.h"

#include <string_view>

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    FtpReplyReader lenient;
    FtpReplyReader strict;
    bool greeted = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        lenient.Line(line);
        if (greeted) greeted = strict.Line(line, true);
        start = end;
    }
    for (const auto& reply : lenient.Replies()) {
        if (reply.code < 100 || reply.code > 599) __builtin_trap();
        (void)FtpQuotedPath(reply.text);
    }
    (void)FtpQuotedPath(text);
    for (const std::string& name : FtpNameList(text))
        if (name.empty() || name.find('/') != std::string::npos || name.find('\n') != std::string::npos)
            __builtin_trap();
    return 0;
}
