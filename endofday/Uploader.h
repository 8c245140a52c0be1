#pragma once
// Starting the uploader of the outbox: YRQftp for broadband (connection 1),
// YRQFtpModem for dial-up (2), from the collector's program folder (its
// data folder is the working folder). The collector
// does not read its exit code; the outbox tells whether it worked.

#include <filesystem>
#include <optional>
#include <string>

namespace pallix::eod {

// How a start of the uploader went, for the log when it left files in the
// outbox: the uploader logs to its own file, which the user it runs as may
// not be able to open, so what it says on its standard error is kept too.
struct UploaderRun {
    std::string name;             // "YRQftp", "YRQFtpModem"; empty: none for the connection
    bool started = false;
    std::optional<int> exitCode;  // nothing: it did not end in its time
    std::string said;             // the last kUploaderSaidBytes of its standard error
    std::string why;              // why it did not start
};
inline constexpr std::size_t kUploaderSaidBytes = 4096;

// Starts the uploader and waits for it: up to the uploader wait for it to
// end, then a close request and the close wait, then termination. Returns
// at once, not started, when no uploader belongs to `connection` or it
// would not start.
UploaderRun RunUploader(const std::filesystem::path& folder, int connection);

// The log's text of an uploader run that left files in the outbox (without
// the time stamp): how it ended, then what it said, a line each after two
// tabs. Empty when no uploader belongs to the connection, or it ended with
// 0 and said nothing (its own log tells which files did not go).
std::string UploaderReport(const UploaderRun& run);

}  // namespace pallix::eod
