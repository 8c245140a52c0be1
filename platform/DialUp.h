#pragma once
// Dial-up, in place of the Windows remote access service. Dialling runs the
// program named by PALLIX_DIAL_COMMAND with the phone number, user and
// password on its standard input (one per line, as UTF-8 text, never on its
// command line); its exit code 0 means connected, and the first line it
// prints is taken as the connection's name. Hanging up runs PALLIX_HANGUP_COMMAND with that
// name as its argument. A dial command that ran and failed may have brought
// the line up before it failed: its link (named by the first line it
// printed, empty when none) is held too, so that hanging up every
// connection also ends it. Unset, dialling fails with code 623 ("The system
// could not find the phone book entry for this connection.").
// A dial command that fails tells why by its exit code: 2 to 127 are the
// remote-access error less 600 (76 line busy, 78 no answer, 91 access
// denied); 1 gives 651; 128 and above (an end by a signal) 631. A dial
// command that cannot be started gives 623.

#include <chrono>
#include <string>
#include <vector>

namespace pallix {

struct DialConnection {
    std::string name;
    bool connected = false;
};

// Returns 0 on success, else a remote-access error code.
// `number`, `user` and `password` as UTF-8 text (the uploader's settings).
int Dial(const std::string& number, const std::string& user, const std::string& password,
         DialConnection& out);
// Hangs up one connection this program made. A hang-up command that has
// not ended within the time limit (30 s) is ended and the hang-up fails.
bool HangUp(DialConnection& connection);
void SetHangUpTimeLimit(std::chrono::milliseconds limit);
// Hangs up every connection this program made and still holds (the links
// of failed dials included), and stops a dial under way (which then fails
// with 631). Every link is tried, also after one failed: 0 on success, else
// the code of the first hang-up that failed. A link whose hang-up failed
// stays held, and is named in `failed` when given.
struct HangUpFailure {
    std::string link;
    int code = 0;
};
int HangUpAllConnections(std::vector<HangUpFailure>* failed = nullptr);
// The names of the connections this program made and still holds.
std::vector<std::string> DialConnections();
std::string DialErrorText(int code);

}  // namespace pallix
