#include "batch/BatchUpload.h"

#include "batch/BatchBuild.h"
#include "batch/BatchWork.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/WinPath.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace pallix::batch {

namespace {

constexpr const char* kIndex = "list.txt";

// True when `list` ends with the names of `sent`, one a line, in order.
bool ListEndsWith(const std::string& list, const std::vector<SentFile>& sent) {
    std::string tail;
    for (const SentFile& f : sent) tail += f.remote + "\n";
    if (tail.size() > list.size() || list.compare(list.size() - tail.size(), tail.size(), tail) != 0) return false;
    return list.size() == tail.size() || list[list.size() - tail.size() - 1] == '\n';
}

// The names a marks note holds, one a line; nothing when the note is there
// and cannot be read.
std::optional<std::set<std::string>> ReadMarks(const std::filesystem::path& note) {
    std::set<std::string> names;
    std::string bytes;
    if (!ReadFileBytes(note, bytes)) {
        if (!FileExists(note)) return names;
        return std::nullopt;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string name = bytes.substr(at, end - at);
        if (!name.empty() && name.find('/') == std::string::npos) names.insert(name);
        at = end + 1;
    }
    return names;
}

bool WriteMarks(const std::filesystem::path& note, const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return WriteFileAtomic(note, text);
}

class Uploader {
public:
    explicit Uploader(UploadContext& context) : context_(context), sink_(*context.sink) {}

    UploadOutcome Run() {
        // Restaurants whose remote folder may hold what an ended run left
        // there are visited also without a file to send.
        std::set<std::string> marked;
        if (!context_.workFolder.empty())
            for (const std::string& name : MarkedRestaurants(context_.workFolder)) marked.insert(name);
        auto visit = [&](const std::string& name, const std::filesystem::path& pcp,
                         const std::vector<std::string>& files) {
            if (!outcome_.error.empty()) {
                const std::string why = "not tried after: " + outcome_.error;
                if (files.empty()) NotCleared(DateTimeText(), name, why);
                else NotSent(DateTimeText(), name, files.size(), why);
                return;
            }
            Restaurant(pcp, name, files);
        };
        for (const std::string& name : FindFiles(context_.posFolder, "*", FindWhat::Folders)) {
            if (NamesEqual(name, kNewProductsFolder)) continue;
            const std::filesystem::path folder = context_.posFolder / name;
            const std::filesystem::path pcp = ResolveCase(folder / "PCP");
            const std::vector<std::string> files = FindFiles(pcp, "*.PCP");
            const bool hasMarks = marked.erase(name) != 0;
            if (files.empty() && !hasMarks) continue;
            visit(name, pcp, files);
        }
        // Restaurants whose folder is gone here.
        for (const std::string& name : marked) visit(name, context_.posFolder / name / "PCP", {});
        ftp_.Quit();
        return outcome_;
    }

private:
    std::string Reply(const std::string& what) const {
        std::string reply = ftp_.LastReply();
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
        return reply.empty() ? what : what + ": " + reply;
    }

    // `why` is the server's text and the remote names (UTF-8); the history
    // is 8-bit text.
    void NotSent(const std::string& stamp, const std::string& name, std::size_t count, const std::string& why) {
        ++outcome_.notSent;
        sink_.Status("Files Not Sent for Rest. No. " + name);
        sink_.History(stamp + " Not sent       " + std::to_string(count) + (count == 1 ? " file" : " files") +
                      " for Rest. No. " + name + ": " + Utf8ToAnsi(why));
    }

    // What an ended run left in a restaurant's remote folder that cannot be
    // cleared now: it is told, and tried again by the next run.
    void NotCleared(const std::string& stamp, const std::string& name, const std::string& why) {
        ++outcome_.notCleared;
        sink_.Status("Server Folder Not Cleared for Rest. No. " + name);
        sink_.History(stamp + " Not cleared    what an ended run left for Rest. No. " + name + ": " +
                      Utf8ToAnsi(why));
    }

    // A restaurant visited that could not be served: its files wait, or
    // (none to send) what an ended run left there does.
    void NotServed(const std::string& stamp, const std::string& name, std::size_t count, const std::string& why) {
        if (count == 0) NotCleared(stamp, name, why);
        else NotSent(stamp, name, count, why);
    }

    // Whether `remote`, a name of a run's own making, is gone: deleted now,
    // or the server says it holds no such name.
    bool Gone(const std::string& remote) {
        if (ftp_.Delete(remote)) return true;
        if (ftp_.LastReplyCode() == 0) return false;  // the link is gone
        const std::optional<bool> held = ftp_.Holds(remote);
        return held && !*held;
    }

    // Clears what ended runs left beside the names `marks` in
    // `remoteFolder`: the probe of an upload, its temporary name, and the
    // file it was to replace, moved aside. A file moved aside whose name
    // is empty is the only copy of that file: it is put back (the upload
    // that was to replace it comes again from here); beside the name's
    // file it is an older copy, and goes. The names not cleared are
    // returned, with why in `why`.
    std::set<std::string> ClearMarks(const std::string& stamp, const std::string& name,
                                     const std::string& remoteFolder, const std::set<std::string>& marks,
                                     std::string& why) {
        std::set<std::string> left;
        for (const std::string& mark : marks) {
            const std::string remote = remoteFolder + "/" + mark;
            const std::string aside = FtpClient::AsideName(remote);
            bool cleared = Gone(FtpClient::ProbeName(remote));
            const std::optional<bool> held = ftp_.Holds(remote);
            if (!held) {
                cleared = false;
            } else if (*held) {
                cleared = Gone(aside) && cleared;
            } else {
                const std::optional<bool> moved = ftp_.Holds(aside);
                if (moved == true) {
                    if (ftp_.Rename(aside, remote)) {
                        sink_.Status(ForRestaurant("Put Back", mark, name));
                        sink_.History(stamp + " Put back       " + mark + " for Rest. No. " + name +
                                      ": a run that ended had moved it aside");
                    } else {
                        cleared = false;
                    }
                } else if (!moved) {
                    cleared = false;
                }
            }
            if (cleared) cleared = Gone(FtpClient::TemporaryName(remote));
            if (!cleared) {
                left.insert(mark);
                if (why.empty()) why = Reply("Cannot clear what was left beside " + mark);
            }
        }
        return left;
    }

    bool Connect() {
        if (ftp_.Connected()) return true;
        FtpOptions options;
        options.host = context_.login.host;
        options.port = context_.login.port;
        options.user = context_.login.username;
        options.password = context_.login.password;
        options.passive = true;
        return ftp_.Connect(options);
    }

    // A remote file read whole; Missing only when the server says it holds
    // no such name: a refused read (550) answers a file that may not be
    // read as well, and so may a refused SIZE. What the server answers
    // about the name alone tells; an answer that tells nothing is no
    // absence. `why`: what the server answered the read.
    enum class Remote { Read, Missing, Unreadable };
    Remote ReadRemote(const std::string& remote, std::optional<std::string>& bytes, std::string& why) {
        bytes = ftp_.GetBytes(remote);
        if (bytes) return Remote::Read;
        why = Reply("Cannot read " + remote);
        if (ftp_.LastReplyCode() != 550) return Remote::Unreadable;
        const std::optional<bool> held = ftp_.Holds(remote);
        return held && !*held ? Remote::Missing : Remote::Unreadable;
    }

    // A read that cannot be done holds back this restaurant alone: its
    // files wait, and the next restaurant is still tried (on a link that is
    // gone, its change of folder tells so and ends the step).
    void NotRead(const std::string& stamp, const std::string& name, std::size_t count, const std::string& why) {
        NotServed(stamp, name, count, why);
    }

    // Files that arrived and are listed: their history lines go to the
    // disk before the files go here, so that a run ended in between loses
    // no line. Finishing the work of such a run (`ended`), a line it wrote
    // already is not written twice. A file that cannot be deleted is told;
    // the names of those returned.
    std::set<std::string> Transfered(const std::filesystem::path& pcp, const std::string& name,
                                     const std::vector<SentFile>& sent, const std::string& stamp, bool ended) {
        std::vector<std::string> lines;
        for (const SentFile& f : sent) {
            const std::string line = (f.stamp.empty() ? stamp : f.stamp) + " Transfered     " + f.local;
            if (!ended || f.stamp.empty() || !sink_.HistoryHolds(line, f.historyAt)) lines.push_back(line);
        }
        if (!lines.empty()) sink_.HistoryDurable(lines);
        std::set<std::string> stay;
        for (const SentFile& f : sent) {
            const std::optional<std::string> why = DeleteOrWhyNot(pcp / f.local);
            if (!why) continue;
            stay.insert(f.local);
            ++outcome_.notDeleted;
            sink_.Status(ForRestaurant("Could Not Delete", f.local, name));
            sink_.History(NotDeletedLine(stamp, f.local, name, *why));
        }
        return stay;
    }

    // The note of files sent and listed stays while one of them (`stay`)
    // could not be deleted: no run sends that file again, nor lists
    // anything after it. The others are marked gone (no digest), so that a
    // new file of the same name and contents is not taken for one sent.
    void KeepNote(const std::filesystem::path& note, std::vector<SentFile> files, const std::set<std::string>& stay) {
        for (SentFile& f : files)
            if (!stay.count(f.local)) f.digest.clear();
        WriteSentNote(note, files);
    }

    // Why the restaurant's files are held back, if they are. One held back
    // by an earlier run whose files now stand together as built goes.
    std::optional<std::string> Held(const std::string& name) const {
        const bool thisRun = context_.held.count(name) != 0;
        if (!context_.workFolder.empty())
            if (auto held = ReadHeldNote(context_.workFolder, name, !thisRun)) return held;
        if (thisRun) return std::string("held back: its files built together are not all in place");
        return std::nullopt;
    }

    // The files of one restaurant's "PCP" folder.
    void Restaurant(const std::filesystem::path& pcp, const std::string& name, std::vector<std::string> files) {
        const std::string stamp = DateTimeText();
        if (!files.empty()) {
            if (const auto held = Held(name)) {
                sink_.Status("Files Held Back for Rest. No. " + name);
                NotSent(stamp, name, files.size(), *held);
                return;
            }
        }
        if (!Connect()) {
            sink_.Status("Could Not Connect to Server");
            outcome_.error = Reply("Could Not Connect to Server");
            NotServed(stamp, name, files.size(), outcome_.error);
            return;
        }
        const std::string remoteFolder = "/home/" + context_.login.username + "/lumdir/" + name;
        if (!ftp_.ChangeFolder(remoteFolder)) {
            if (ftp_.LastReplyCode() == 0) {  // no answer: the link is gone
                outcome_.error = Reply("Cannot reach " + remoteFolder);
                NotServed(stamp, name, files.size(), outcome_.error);
                return;
            }
            // Kept for the next run: nothing goes anywhere else.
            sink_.Status("Remote Directory Not Found");
            NotServed(stamp, name, files.size(), Reply("Remote Directory Not Found " + remoteFolder));
            return;
        }
        const std::string remoteIndex = remoteFolder + "/" + kIndex;

        // The names this run may leave marks beside (a temporary, a probe,
        // a file moved aside), with those earlier runs may have left, are
        // noted before anything goes: a run that ends on the way leaves the
        // note for the next, which clears them. The note goes once nothing
        // of the kind is left. Without the note the files still go (a file
        // they replace is sent again from here after an ended run all the
        // same; only what that run left beside it would stay), and that is
        // told.
        const std::filesystem::path marksNote = MarksNotePath(context_.workFolder, name);
        const std::string noteText = marksNote.filename().string() + " in " + context_.workFolder.filename().string();
        // Whether anything of the run's own making may be left beside the
        // names, or the note holds names not read: the note stays then.
        bool marksLeft = false;
        std::optional<std::set<std::string>> earlier = ReadMarks(marksNote);
        if (!earlier) {
            marksLeft = true;
            sink_.History(stamp + " Not read       " + noteText + ": it cannot be read");
            earlier.emplace();
        }
        std::set<std::string> marks = *earlier;
        marks.insert(kIndex);
        for (const std::string& file : files) marks.insert(RemoteNameOf(file));
        if (!marksLeft && marks != *earlier) {
            errno = 0;
            const bool written = WriteMarks(marksNote, marks);
            const int error = errno;
            const std::string placed = NotConfirmedText(marksNote);
            if (!written)
                sink_.History(stamp + " Not written    " + noteText + ": " +
                              (!placed.empty() ? placed
                               : error != 0    ? std::string(std::strerror(error))
                                               : std::string("it cannot be written")));
        }
        const auto done = [&] {
            if (!marksLeft) DeleteFile(marksNote);
        };
        std::optional<std::string> list;
        bool noIndex = false;
        std::string why;
        switch (ReadRemote(remoteIndex, list, why)) {
        case Remote::Read: break;
        case Remote::Unreadable:
            // A list the server holds is never replaced by one naming this
            // run's files alone: the restaurant's files wait.
            NotRead(stamp, name, files.size(), why);
            return;
        case Remote::Missing: {
            // A run that lost its link while replacing the list on a server
            // that renames onto no existing name left it under its
            // temporary name only: it is taken back.
            const std::string temporary = FtpClient::TemporaryName(remoteIndex);
            const Remote left = ReadRemote(temporary, list, why);
            if (left == Remote::Unreadable) {
                NotRead(stamp, name, files.size(), why);
                return;
            }
            if (left == Remote::Read) {
                const std::size_t end = list->rfind('\n');  // whole lines only
                list->erase(end == std::string::npos ? 0 : end + 1);
                if (!ftp_.Rename(temporary, remoteIndex)) {
                    NotRead(stamp, name, files.size(), Reply("Cannot take back list.txt of " + name));
                    return;
                }
                break;
            }
            // A run that ended between moving the list aside and renaming
            // the new one in left it under its aside name alone: it is put
            // back.
            if (earlier->count(kIndex) && ftp_.Holds(FtpClient::AsideName(remoteIndex)) == true) {
                if (!ftp_.Rename(FtpClient::AsideName(remoteIndex), remoteIndex) ||
                    ReadRemote(remoteIndex, list, why) != Remote::Read) {
                    NotRead(stamp, name, files.size(), Reply("Cannot put back list.txt of " + name));
                    return;
                }
                sink_.Status(ForRestaurant("Put Back", kIndex, name));
                sink_.History(stamp + " Put back       " + std::string(kIndex) + " for Rest. No. " + name +
                              ": a run that ended had moved it aside");
                break;
            }
            sink_.Status("No List.txt file on Server");
            noIndex = true;
            list.emplace();
            break;
        }
        }

        // What ended runs left beside the names.
        if (!earlier->empty()) {
            std::string notCleared;
            const std::set<std::string> left = ClearMarks(stamp, name, remoteFolder, *earlier, notCleared);
            if (!left.empty()) {
                marksLeft = true;
                NotCleared(stamp, name, notCleared);
            }
        }

        // A run that ended after listing files and before deleting them, or
        // whose files could not be deleted.
        const std::filesystem::path note = SentNotePath(context_.workFolder, name);
        const std::optional<std::vector<SentFile>> listed = ReadSentNote(note);
        // Such a run may have left the list it replaced moved aside (the
        // link lost on a server that renames onto no existing name): the
        // list in hand holds all of it. Without a list it stays.
        if (listed && !noIndex) ftp_.Delete(FtpClient::AsideName(remoteIndex));
        if (listed && ListEndsWith(*list, *listed)) {
            std::vector<SentFile> left;
            for (const SentFile& f : *listed)
                if (LeftAsSent(pcp, f)) left.push_back(f);
            // Its history lines, unless it wrote them before it ended.
            const std::set<std::string> stay = Transfered(pcp, name, left, stamp, true);
            for (const SentFile& f : left) std::erase(files, f.local);
            if (!stay.empty()) {
                KeepNote(note, *listed, stay);
                if (!files.empty())
                    NotSent(stamp, name, files.size(), "they wait while " + *stay.begin() +
                                                           ", sent and listed already, cannot be deleted");
                done();
                return;
            }
        } else if (listed && !noIndex) {
            // Files sent whose list the server refused (or a run that ended
            // before the list went): the list goes first this time, as it
            // is, so that a list the server keeps refusing costs no file
            // sent again.
            if (!ftp_.PutBytesComplete(*list, remoteIndex)) {
                const std::string refused = Reply("Cannot send list.txt of " + name);
                if (ftp_.LastReplyCode() == 0) outcome_.error = refused;  // the link is gone
                NotServed(stamp, name, files.size(), refused);
                return;
            }
            marksLeft = marksLeft || ftp_.MarksLeft();
        }
        DeleteFile(note);
        if (files.empty()) {
            done();
            return;
        }

        if (!list->empty() && list->back() != '\n') *list += '\n';
        std::vector<SentFile> sent;
        std::string failure;
        bool endsStep = true;  // the failure ends the step
        for (const std::string& file : files) {
            const std::string remote = RemoteNameOf(file);
            sink_.Status(ForRestaurant("Sending", file, name));
            sink_.Progress();
            std::string bytes;
            if (!ReadFileBytes(pcp / file, bytes)) {
                failure = "Cannot read " + file;
                break;
            }
            if (!ftp_.PutBytesComplete(bytes, remoteFolder + "/" + remote)) {
                failure = Reply("Cannot send " + file);
                break;
            }
            marksLeft = marksLeft || ftp_.MarksLeft();
            sent.push_back({file, remote, ContentDigest(bytes), stamp, 0});
            *list += remote + "\n";
        }
        if (!sent.empty()) {
            // The link dropped under a put: once more, to list what arrived.
            if (!failure.empty() && ftp_.LastReplyCode() == 0) {
                ftp_.Quit();
                Connect();
            }
            // The index names what arrived; the note lets a run that ends
            // before the local files are gone leave them listed once.
            const std::uint64_t historyAt = sink_.HistorySize();
            for (SentFile& f : sent) f.historyAt = historyAt;
            errno = 0;
            if (!WriteSentNote(note, sent)) {
                // Without its note a run that ended after the list went
                // would send and list the files again: they are not listed
                // and wait here, and the next run sends them once.
                const int error = errno;
                const std::string placed = NotConfirmedText(note);
                const std::string unnoted = "Cannot write " + note.filename().string() + " in " +
                                        context_.workFolder.filename().string() +
                                        (!placed.empty() ? ": " + placed
                                         : error != 0    ? ": " + std::string(std::strerror(error))
                                                         : std::string());
                sink_.Status("Sent Files Cannot Be Listed for Rest. No. " + name);
                NotSent(stamp, name, files.size(), failure.empty() ? unnoted : unnoted + "; " + failure);
                if (!failure.empty()) outcome_.error = failure;
                return;
            }
            if (ftp_.PutBytesComplete(*list, remoteIndex)) {
                marksLeft = marksLeft || ftp_.MarksLeft();
                if (noIndex) sink_.Status("No List.txt file on Server to Delete");
                const std::set<std::string> stay = Transfered(pcp, name, sent, stamp, false);
                if (stay.empty()) DeleteFile(note);
                else KeepNote(note, sent, stay);
            } else {
                if (failure.empty()) {
                    failure = Reply("Cannot send list.txt of " + name);
                    // Refused (a folder of that name, a rename the server
                    // will not do): this restaurant alone waits, its files
                    // sent not listed. The note left has the next run send
                    // the list before them.
                    endsStep = ftp_.LastReplyCode() == 0;
                }
                sent.clear();
            }
        }
        if (!failure.empty()) {
            if (endsStep) outcome_.error = failure;
            NotSent(stamp, name, files.size() - sent.size(), failure);
            return;
        }
        done();
    }

    UploadContext& context_;
    BatchSink& sink_;
    FtpClient ftp_;
    UploadOutcome outcome_;
};

}  // namespace

std::string RemoteNameOf(const std::string& localName) {
    if (localName == "KPFormat.PCP") return "KPFormat.pcp";
    return (localName.size() > 13 ? localName.substr(13, 6) : std::string()) + ".pcp";
}

UploadOutcome UploadAllRestaurants(UploadContext& context) { return Uploader(context).Run(); }

}  // namespace pallix::batch
