#pragma once
// Starting the uploader of the outbox: YRQftp for broadband (connection 1),
// YRQFtpModem for dial-up (2), from the collector's folder. The collector
// does not read its exit code; the outbox tells whether it worked.

#include <filesystem>

namespace pallix::eod {

// Starts the uploader and waits for it: up to the uploader wait for it to
// end, then a close request and the close wait, then termination. Returns
// false at once when no uploader belongs to `connection` or it would not
// start.
bool RunUploader(const std::filesystem::path& folder, int connection);

}  // namespace pallix::eod
