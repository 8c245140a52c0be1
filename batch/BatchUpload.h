#pragma once
// Step 4 of the batch run: the controller files of every restaurant's
// "PCP" folder go to the central FTP server, one remote folder per
// restaurant ("/home/" + account + "/lumdir/" + folder name), each listed
// in that folder's index "list.txt" once it has arrived, then deleted here
// and recorded in BatchHistory.txt.
//
// Nothing on the server is ever half-written under its real name: a file
// goes up under a temporary name and is renamed when complete, and the
// index is replaced only after the file it names is in place. A remote
// folder that does not exist is not created; its files wait for the next
// run.

#include "batch/BatchSettings.h"

#include <filesystem>
#include <string>

namespace pallix::batch {

struct UploadContext {
    std::filesystem::path posFolder;
    CentralFtpLogin login;
    BatchSink* sink = nullptr;
};

struct UploadOutcome {
    bool ok = true;
    std::string error;  // what ended the step, for the error box
};

UploadOutcome UploadAllRestaurants(UploadContext& context);
UploadOutcome UploadRestaurant(UploadContext& context, const std::filesystem::path& folder, const std::string& name);

// The remote name of a controller file: "KPFormat.pcp" for "KPFormat.PCP",
// else characters 14 to 19 of the name (its yymmdd) + ".pcp".
std::string RemoteNameOf(const std::string& localName);

}  // namespace pallix::batch
