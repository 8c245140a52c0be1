#pragma once
// Step 4 of the batch run: the controller files of every restaurant's
// "PCP" folder go to the central FTP server, one remote folder per
// restaurant ("/home/" + account + "/lumdir/" + folder name), each listed
// in that folder's index "list.txt" once it has arrived, then deleted here
// and recorded in BatchHistory.txt.
//
// One connection serves the whole run. Per restaurant the index is read
// once, the files go up one after another, and the index naming them all
// (in the order sent) goes up once after them: two data connections fewer
// per file than reading and writing the index for each file, with the same
// files and the same index on the server at the end.
//
// Nothing on the server is ever half-written under its real name: a file
// goes up under a temporary name and is renamed when complete, and the
// index is replaced only after the files it names are in place. A note in
// the working folder, written before the index goes and removed once the
// local files are gone, lets the next run finish what a run that ended in
// between left: the files are not sent and listed twice. A remote folder
// that does not exist is not created; its files wait for the next run.
//
// Every failure is told: a status line, a history line naming the
// restaurant and what failed, and the run's outcome. A failure of the
// connection or of a controller file's put ends the step (the files not
// yet sent wait for the next run, and each restaurant left gets its
// history line). An index that cannot be read (one the server will not
// send, or one past the bound of a read; only a server saying it holds no
// such name means there is none yet) or written (a folder of that name, a
// rename onto it that the server refuses) holds back that restaurant
// alone; an index not written goes first on the next run, before any file
// is sent again. A file sent and listed that cannot be deleted here is
// told, and is neither sent nor listed again (nor anything listed after
// it) while it stays.
//
// What a run that ended on the way (a kill, a power cut, a lost link) left
// in a remote folder beside the names it was sending (an upload's
// temporary name, its probe, the file it was replacing moved aside) is
// cleared by the next run that reaches the folder, whether it has a file
// to send there or not: a note in the working folder names the restaurant
// and the names until nothing of the kind is left. A file moved aside
// whose name is empty is put back; nothing of another writer is touched.

#include "batch/BatchSettings.h"

#include <filesystem>
#include <set>
#include <string>

namespace pallix::batch {

struct UploadContext {
    std::filesystem::path posFolder;
    CentralFtpLogin login;
    BatchSink* sink = nullptr;
    std::filesystem::path workFolder;  // the notes of files being listed, and of restaurants held back
    // Restaurants held back by this run's build (see HeldNotePath): none
    // of their files is sent.
    std::set<std::string> held;
};

struct UploadOutcome {
    int notSent = 0;     // restaurants whose files (some or all) were not sent
    int notDeleted = 0;  // files sent and listed that could not be deleted here
    // restaurants whose remote folder keeps what an ended run left there
    // (told; the next run tries again)
    int notCleared = 0;
    std::string error;   // what ended the step early, for the error box (UTF-8)
};

UploadOutcome UploadAllRestaurants(UploadContext& context);

// The remote name of a controller file: "KPFormat.pcp" for "KPFormat.PCP",
// else characters 14 to 19 of the name (its yymmdd) + ".pcp".
std::string RemoteNameOf(const std::string& localName);

}  // namespace pallix::batch
