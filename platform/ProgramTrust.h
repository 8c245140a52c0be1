#pragma once
// Whether a program may be run with a user's rights: a program that another
// user may change (replace it, or rename it away and put another in its
// place) runs what that user chose, with the rights of whoever starts it.
//
// The program file, every link on the way to it and every folder above it
// must belong to a trusted user, and neither the file nor a folder may be
// writable by its group or by all users. A sticky folder (such as /tmp) may
// be writable by others: there only the owner of an entry (or of the
// folder) may remove or rename it, so the entry below it, which must belong
// to a trusted user, stays as it is.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pallix {

// The users a program started with this process's rights may belong to:
// root, this process's user, and the owner of this program's own file (who
// may change this program already).
std::vector<uid_t> SuiteProgramTrustees();

// What another user than `trusted` (root is always trusted) may change on
// the way to `program` and why, in words such as "its folder /opt/x is
// writable by its group pallix" or "it belongs to user desk (1001)";
// empty when only trusted users may change it (a program that does not
// exist, or whose folders cannot be looked at, is named too).
std::string OthersMayChange(const std::filesystem::path& program, const std::vector<uid_t>& trusted);

// A user as the messages name one: "user desk (1001)", or "user 1001".
std::string UserText(uid_t uid);
// A group's name, or its number.
std::string GroupText(gid_t gid);

}  // namespace pallix
