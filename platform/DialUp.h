#pragma once
// Dial-up, in place of the Windows remote access service. Dialling runs the
// program named by PALLIX_DIAL_COMMAND with the phone number, user and
// password on its standard input (one per line, never on its command line);
// its exit code 0 means connected, and the first line it prints is taken as
// the connection's name. Hanging up runs PALLIX_HANGUP_COMMAND with that
// name as its argument. Unset, dialling fails with code 623 ("The system
// could not find the phone book entry for this connection.").

#include <string>

namespace pallix {

struct DialConnection {
    std::string name;
    bool connected = false;
};

// Returns 0 on success, else a remote-access error code.
int Dial(const std::string& number, const std::string& user, const std::string& password,
         DialConnection& out);
// Hangs up one connection this program made.
bool HangUp(DialConnection& connection);
std::string DialErrorText(int code);

}  // namespace pallix
