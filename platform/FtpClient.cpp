#include "platform/FtpClient.h"

#include "platform/FileSystem.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

namespace pallix {

namespace {

// The longest wait between two steps of an operation; an event on its
// connections ends a wait at once.
constexpr int kLongestWaitMs = 100;

// The mark of a file moved aside for the one that replaces it.
constexpr std::string_view kAsideMark = ".~was-";
// The mark of the empty file that asks whether the server renames onto an
// existing name, put beside an upload's temporary name.
constexpr std::string_view kProbeMark = ".~probe-";

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Reply = FtpReplyReader::Reply;

// libcurl's list of strings, freed with it.
class CurlList {
public:
    CurlList() = default;
    ~CurlList() { curl_slist_free_all(list_); }
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    void Add(const std::string& text) { list_ = curl_slist_append(list_, text.c_str()); }
    curl_slist* Get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

bool HasControlCharacters(const std::string& text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace

struct FtpClient::Impl {
    CURL* curl = nullptr;
    // The connection lives in the multi handle's cache from one operation
    // to the next; each operation adds the easy handle and removes it.
    CURLM* multi = nullptr;
    FtpOptions options;
    bool connected = false;
    std::string folder = "/";  // absolute, as the server names it
    std::string lastReply;
    int lastReplyCode = 0;
    CURLcode lastCurlCode = CURLE_OK;
    ConnectError connectError = ConnectError::None;
    // The server may be left in text type (a text transfer that failed).
    bool typeUnsure = false;
    // The last PutNew found its name held.
    bool nameHeld = false;
    // The last upload left a name of its own making that it could not
    // remove (a probe, a file moved aside).
    bool marksLeft = false;
    // What each question about one name (Holds) was found to tell, kept
    // from one connection to the next while the server and account stay
    // the same. A question the server does not know or never answers is
    // not asked again anywhere on it. What its "no" means is learnt for
    // the folder that answered: one account may list one folder and only
    // store into the next (a drop box), where the same "550" comes for
    // every name.
    enum class Says {
        Untried,  // no answer yet that shows what its "no" means
        Tells,    // it found a name that exists: its "no" means absent
        Nothing,  // "no" for a name that exists
    };
    enum Question { kMlst, kMdtm, kNlst, kRnfr, kQuestions };
    using Learnt = std::array<Says, kQuestions>;
    std::map<std::string, Learnt> saysIn;          // by folder (absolute)
    std::array<bool, kQuestions> unanswered{};     // not known, or never answered, by the server
    std::string saysOf;  // the server and account it was found on
    // Whether the server refuses to rename onto any existing name, once a
    // refused rename of an upload made it ask (RefusesRenameOver).
    std::optional<bool> refusesRenameOver;
    // The last read was given up: the server sent more than its bound.
    bool readTooLarge = false;
    // Replies at the end of the operation under way to the TYPE I after a
    // text transfer, not counted as its last reply.
    std::size_t trailingTypeReplies = 0;

    // The replies of the operation under way, complete ones in `replies`.
    FtpReplyReader reader;
    std::vector<Reply>& replies = reader.Replies();
    char errorText[CURL_ERROR_SIZE] = {};

    ~Impl() { Close(); }

    void Close() {
        if (multi) curl_multi_cleanup(multi);  // sends QUIT on a live connection
        multi = nullptr;
        if (curl) curl_easy_cleanup(curl);
        curl = nullptr;
        connected = false;
        typeUnsure = false;
    }

    void Fail(const std::string& text) {
        lastReply = text;
        lastReplyCode = 0;
    }

    // Server replies arrive here a line at a time. Lines that are not part
    // of a reply (libcurl's own header lines for a size query) are dropped.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        static_cast<Impl*>(self)->reader.Line(std::string_view(data, size * count));
        return size * count;
    }

    std::string HostPart() const {
        if (options.host.find(':') != std::string::npos && options.host.front() != '[') {
            return "[" + options.host + "]";
        }
        return options.host;
    }

    std::string Escape(const std::string& text) const {
        char* escaped = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
        std::string result = escaped ? escaped : "";
        curl_free(escaped);
        return result;
    }

    // The URL of an absolute path; "%2F" keeps it absolute. libcurl names
    // files and folders by their whole paths ("STOR /a/b.pcp", "NLST /a")
    // and changes no folder on the way. `isFolder`: the path is a folder.
    std::string PathUrl(const std::string& absolute, bool isFolder) const {
        // Built by appending only: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about prepending a literal to a temporary string.
        std::string url = "ftp://";
        url += HostPart();
        url += ':';
        url += std::to_string(options.port);
        url += "/%2F";
        bool first = true;
        for (const auto& part : SplitPath(absolute)) {
            if (part.empty()) continue;
            if (!first) url += '/';
            url += Escape(part);
            first = false;
        }
        if (isFolder && !first) url += '/';
        return url;
    }
    std::string FolderUrl(const std::string& absolute) const { return PathUrl(absolute, true); }

    // `path` made absolute against the current folder, "." and ".." resolved.
    std::string Resolve(const std::string& path) const {
        std::vector<std::string> parts;
        if (path.empty() || path.front() != '/') {
            for (auto& part : SplitPath(folder)) {
                if (!part.empty()) parts.push_back(part);
            }
        }
        for (auto& part : SplitPath(path)) {
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else {
                parts.push_back(part);
            }
        }
        std::string result;
        for (const auto& part : parts) result += "/" + part;
        return result.empty() ? "/" : result;
    }

    struct Target {
        std::string folder;  // absolute
        std::string name;
        std::string Path() const { return (folder == "/" ? "" : folder) + "/" + name; }
    };

    // A remote file name checked and split into its folder and name.
    std::optional<Target> FileTarget(const std::string& remoteName) {
        if (!connected) {
            Fail("Not connected.");
            return std::nullopt;
        }
        if (HasControlCharacters(remoteName) || remoteName.empty() || remoteName.back() == '/') {
            Fail("Invalid remote file name.");
            return std::nullopt;
        }
        const std::string absolute = Resolve(remoteName);
        const auto slash = absolute.rfind('/');
        const std::string name = absolute.substr(slash + 1);
        if (name.empty()) {
            Fail("Invalid remote file name.");
            return std::nullopt;
        }
        return Target{slash == 0 ? "/" : absolute.substr(0, slash), name};
    }

    std::string FileUrl(const Target& target) const { return PathUrl(target.Path(), false); }

    // Options every operation starts from; the connection itself stays.
    void Prepare(const std::string& url) {
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, options.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, options.password.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        // Without a body, libcurl hands its own header lines to the body
        // writer too: dropped unless an operation wants the body.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) {
            return size * count;
        });
        const long connectSeconds = static_cast<long>(options.connectTimeout.count());
        const long stallSeconds = static_cast<long>(options.stallTimeout.count());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, connectSeconds * 1000L);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        if (!options.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    }

    // Runs the prepared operation to its end. libcurl's own blocking loop
    // waits up to a second whenever it has nothing to watch, or watches the
    // control connection for a reply that it has already read: after a
    // passive-mode reply that came with an earlier one, before it opens the
    // data connection. Here it is asked to go on at once after every step,
    // and the waits in between grow from nothing while nothing happens; any
    // event on its connections ends a wait early.
    CURLcode Run() {
        if (!multi) multi = curl_multi_init();
        if (!multi) return CURLE_OUT_OF_MEMORY;
        if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode result = CURLE_FAILED_INIT;
        int waitMs = 0;
        while (true) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            bool done = false;
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done || running == 0) break;
            if (waitMs > 0) {
                int events = 0;
                if (curl_multi_wait(multi, nullptr, 0, waitMs, &events) != CURLM_OK) break;
                waitMs = events > 0 ? 0 : std::min(waitMs * 2, kLongestWaitMs);
            } else {
                waitMs = 1;
            }
        }
        curl_multi_remove_handle(multi, curl);
        return result;
    }

    // Runs the prepared operation and records its reply: the server's last
    // one, or libcurl's error text (code 0) when the failure was not the
    // server's answer.
    bool Perform() {
        reader.Clear();
        errorText[0] = '\0';
        const CURLcode rc = Run();
        lastCurlCode = rc;
        const bool serverRefused = !replies.empty() && replies.back().code >= 400;
        if (rc == CURLE_OK || serverRefused) {
            if (!replies.empty()) {
                // A transfer's own reply stands before the type restored
                // after it.
                std::size_t last = replies.size() - 1;
                if (rc == CURLE_OK) last -= std::min<std::size_t>(last, trailingTypeReplies);
                lastReply = replies[last].text;
                lastReplyCode = replies[last].code;
            }
        } else {
            Fail(errorText[0] ? errorText : curl_easy_strerror(rc));
        }
        return rc == CURLE_OK;
    }

    // A transfer of the file at `url` in the given type. The bytes go as
    // they are in either type (the files already hold the line ends their
    // readers expect; libcurl's own text mode would change them on the
    // way), so libcurl always transfers in binary type and keeps track of it
    // itself; a text transfer asks for TYPE A just before it and for TYPE I
    // again after it. `after`: commands (whole paths) run once the transfer
    // has ended well, in the same exchange.
    bool Transfer(const std::string& url, bool binary, const std::function<void()>& setup,
                  const std::vector<std::string>& after = {}) {
        CurlList before;
        CurlList afterwards;
        if (!binary) before.Add("TYPE A");
        else if (typeUnsure) before.Add("TYPE I");
        for (const auto& command : after) afterwards.Add(command);
        if (!binary) afterwards.Add("TYPE I");
        Prepare(url);
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        if (before.Get()) curl_easy_setopt(curl, CURLOPT_PREQUOTE, before.Get());
        if (afterwards.Get()) curl_easy_setopt(curl, CURLOPT_POSTQUOTE, afterwards.Get());
        setup();
        trailingTypeReplies = binary ? 0 : 1;
        const bool ok = Perform();
        trailingTypeReplies = 0;
        // The commands after a transfer run only when it went well.
        typeUnsure = binary ? typeUnsure && !ok : !ok;
        return ok;
    }

    // Runs FTP commands (each with whole paths); the last reply is the last
    // command's.
    bool Commands(const std::vector<std::string>& commands) {
        CurlList list;
        for (const auto& command : commands) list.Add(command);
        Prepare(FolderUrl("/"));
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_QUOTE, list.Get());
        return Perform();
    }

    // One question's answer about one name.
    enum class Answer {
        Held,     // the name exists
        No,       // "no such name", or a refusal: what it means is known only once it found a name
        Unknown,  // the server does not know the question
        Silent,   // no reply came in time
        Other,    // tells nothing; the next question may
        Failed,   // the link failed
    };

    // Asks `question` about `target` alone. A refusal is what is asked
    // for, so it is taken as an answer ("*"): libcurl would close the
    // connection after a refused command.
    Answer Ask(Question question, const Target& target) {
        if (question == kNlst) return AskListing(target);
        static constexpr struct {
            const char* command;
            int held;
        } kAsked[] = {{"*MLST ", 250}, {"*MDTM ", 213}, {}, {"*RNFR ", 350}};
        // Built by appending only (GCC 12 at -O3 warns falsely, -Wrestrict).
        std::string command = kAsked[question].command;
        command += target.Path();
        if (!Commands({command})) return lastCurlCode == CURLE_OPERATION_TIMEDOUT ? Answer::Silent : Answer::Failed;
        if (lastReplyCode == kAsked[question].held) return Answer::Held;
        if (lastReplyCode == 550) return Answer::No;
        if (lastReplyCode == 500 || lastReplyCode == 502) return Answer::Unknown;
        return Answer::Other;
    }

    // A listing of `target` alone (NLST of its path) names it or not; a
    // refusal (450, 550) is a "no". A name a server could take for a
    // pattern is not asked so: its listing might name other files.
    Answer AskListing(const Target& target) {
        if (target.name.find_first_of("*?[]{}") != std::string::npos) return Answer::Other;
        const auto names = ListNamed(target.Path());
        if (names) {
            return std::find(names->begin(), names->end(), target.name) != names->end() ? Answer::Held : Answer::No;
        }
        if (lastReplyCode == 450 || lastReplyCode == 550) return Answer::No;
        if (lastReplyCode == 500 || lastReplyCode == 502) return Answer::Unknown;
        if (lastReplyCode != 0) return Answer::Other;
        return lastCurlCode == CURLE_OPERATION_TIMEDOUT ? Answer::Silent : Answer::Failed;
    }

    // Whether the server holds `target`, asked about that one name, so that
    // the cost of the question does not grow with its folder: MLST, else
    // MDTM, else a listing of that name alone, else RNFR of the name (which
    // answers wherever renames are allowed; nothing is renamed after it).
    // A "no" says the name is absent only from a question that has found
    // a name that exists in the same folder: a drop box refuses every
    // question with the same 550 that means "no such file" elsewhere, and
    // one account may list one folder and only store into the next.
    // `known`, a name that certainly exists (a file just stored), shows
    // what the "no" of a question not yet known means. Without one, the
    // folder of `target` stands for it where a question answers about a
    // folder as about a file (MLST, RNFR); a folder's "no" marks nothing,
    // as the server may answer so for folders alone. Nothing when it cannot
    // be told.
    std::optional<bool> Holds(const Target& target, const Target* known = nullptr) {
        const Target parent = FolderOf(target);
        Learnt& says = saysIn[target.folder];
        for (int q = kMlst; q < kQuestions; ++q) {
            const auto question = static_cast<Question>(q);
            Says& said = says[question];
            if (said == Says::Nothing || unanswered[question]) continue;
            switch (Ask(question, target)) {
            case Answer::Held:
                said = Says::Tells;
                return true;
            case Answer::No: {
                if (said == Says::Tells) return false;
                // What does its "no" mean? Only a name known to exist
                // tells.
                const bool byFolder = !known;
                if (byFolder && question != kMlst && question != kRnfr) break;
                const std::string reply = lastReply;
                const int code = lastReplyCode;
                const Answer check = Ask(question, byFolder ? parent : *known);
                if (check == Answer::Held) {
                    said = Says::Tells;
                    lastReply = reply;
                    lastReplyCode = code;
                    return false;
                }
                if (check == Answer::Failed) return std::nullopt;
                if (check != Answer::Other && !byFolder) said = Says::Nothing;
                lastReply = reply;
                lastReplyCode = code;
                break;
            }
            case Answer::Unknown:
            case Answer::Silent:  // once: the next question goes on a new connection
                unanswered[question] = true;
                break;
            case Answer::Other:
                break;
            case Answer::Failed:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The folder that holds `target`, as a name in its own folder ("/"
    // for the root).
    static Target FolderOf(const Target& target) {
        if (target.folder == "/") return Target{"/", ""};
        const auto slash = target.folder.rfind('/');
        return Target{slash == 0 ? "/" : target.folder.substr(0, slash), target.folder.substr(slash + 1)};
    }

    // Whether no question about one name tells anything in the folder `where`.
    bool NoQuestionTells(const std::string& where) const {
        const auto learnt = saysIn.find(where);
        for (int q = kMlst; q < kQuestions; ++q) {
            if (unanswered[q]) continue;
            if (learnt == saysIn.end() || learnt->second[q] != Says::Nothing) return false;
        }
        return true;
    }

    // `target` with a mark before its name (".~was-list.txt").
    static Target Marked(const Target& target, std::string_view mark) {
        Target marked = target;
        marked.name = std::string(mark) + target.name;
        return marked;
    }

    // Whether the server refuses to rename onto any existing name, as some
    // do, rather than onto one name alone: asked (once a link) by renaming
    // the upload `sent` onto an empty file put beside it. A server that
    // renames over that file has the upload there: it is not needed any
    // more (its rename onto the target was refused). False when it cannot
    // be told.
    bool RefusesRenameOver(const Target& sent) {
        if (refusesRenameOver) return *refusesRenameOver;
        const Target scratch = Marked(sent, kProbeMark);
        const bool put = Transfer(FileUrl(scratch), true, [this] {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, +[](char*, size_t, size_t, void*) -> size_t { return 0; });
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(0));
        });
        if (!put) return false;
        if (Commands({"RNFR " + sent.Path(), "RNTO " + scratch.Path()})) {
            refusesRenameOver = false;
        } else if (lastReplyCode != 0) {
            refusesRenameOver = true;
        }
        Remove(scratch);
        return refusesRenameOver.value_or(false);
    }

    // Puts the upload `sent` in place of the file `target` on a server that
    // renames onto no existing name: the target is moved aside, the upload
    // takes its name, and only then does the target's former file go. When
    // the upload cannot take the name, the target is moved back. `moved`:
    // the target's file may stand under the aside name still (the link
    // dropped).
    bool PlaceMovingAside(const Target& sent, const Target& target, bool& moved) {
        moved = false;
        const Target aside = Marked(target, kAsideMark);
        Commands({"*DELE " + aside.Path()});  // what a link lost here once left
        if (!Commands({"RNFR " + target.Path(), "RNTO " + aside.Path()})) {
            moved = lastReplyCode == 0;
            return false;
        }
        moved = true;
        if (Commands({"RNFR " + sent.Path(), "RNTO " + target.Path()})) {
            Remove(aside);
            moved = false;
            return true;
        }
        if (lastReplyCode != 0 && Commands({"RNFR " + aside.Path(), "RNTO " + target.Path()})) moved = false;
        return false;
    }

    // Removes a name of the upload's own making, which certainly exists;
    // one the server keeps is marked as left.
    void Remove(const Target& mark) {
        const bool removed = Commands({"*DELE " + mark.Path()}) && lastReplyCode / 100 == 2;
        if (!removed) marksLeft = true;
    }

    // Removes what a failed upload left under a temporary name, where the
    // server allows it; the reply that told of the failure stays the last.
    void Discard(const Target& temporary) {
        const std::string reply = lastReply;
        const int code = lastReplyCode;
        Commands({"*DELE " + temporary.Path()});
        lastReply = reply;
        lastReplyCode = code;
    }

    // Where a read from the server goes (memory or a file), taking no more
    // than `limit` bytes: a write past it ends the transfer.
    struct BoundedSink {
        std::string* bytes = nullptr;
        std::FILE* file = nullptr;
        std::uint64_t limit = 0;
        std::uint64_t taken = 0;
        bool tooLarge = false;

        static size_t Write(char* data, size_t size, size_t count, void* self) {
            auto& sink = *static_cast<BoundedSink*>(self);
            const size_t n = size * count;
            if (n > sink.limit - sink.taken) {
                sink.tooLarge = true;
                return 0;  // libcurl ends the transfer (and closes its link)
            }
            sink.taken += n;
            if (sink.file) return std::fwrite(data, 1, n, sink.file);
            sink.bytes->append(data, n);
            return n;
        }
        void Use(CURL* curl) {
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &BoundedSink::Write);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        }
    };

    // After a read into `sink`: one given up at its bound is told so.
    bool ReadWithin(bool ok, const BoundedSink& sink, const std::string& what) {
        readTooLarge = !ok && sink.tooLarge;
        if (readTooLarge)
            Fail("The server sent more than " + std::to_string(sink.limit) + " bytes for " + what +
                 ": it is not read.");
        return ok;
    }

    std::optional<std::vector<std::string>> ListFolder(const std::string& absolute) {
        return NameList(FolderUrl(absolute), nullptr, absolute);
    }

    // The listing of one path (NLST path): for a file, its own name. Asked
    // on the login folder's URL, which names no folder of its own: libcurl
    // then adds no path to the command and changes no folder.
    std::optional<std::vector<std::string>> ListNamed(const std::string& absolute) {
        const std::string command = "NLST " + absolute;
        return NameList("ftp://" + HostPart() + ":" + std::to_string(options.port) + "/", &command, absolute);
    }

    // A name listing (NLST) read from `url` within kFtpMaxListingBytes,
    // asked as `request` when given; `absolute` names what is listed.
    std::optional<std::vector<std::string>> NameList(const std::string& url, const std::string* request,
                                                     const std::string& absolute) {
        std::string body;
        BoundedSink sink{&body, nullptr, kFtpMaxListingBytes};
        Prepare(url);
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
        if (request) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request->c_str());
        sink.Use(curl);
        if (!ReadWithin(Perform(), sink, "the listing of " + absolute)) return std::nullopt;
        return FtpNameList(body);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; a signal does not end the
// wait. True when they came.
bool PollUntil(int fd, short events, Clock::time_point deadline) {
    while (true) {
        pollfd pfd{fd, events, 0};
        const int n = poll(&pfd, 1, MillisecondsLeft(deadline));
        if (n >= 0) return n == 1;
        if (errno != EINTR) return false;
    }
}

// A TCP connection to the first address of `host` that answers, or -1. The
// host is looked up as the transfers look it up (IPv6 and IPv4), and each
// address is tried in turn, with an equal share of the time left.
int ConnectSocket(const std::string& host, int port, Clock::time_point deadline, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        error = "Could not resolve host: " + host;
        return -1;
    }
    error = "Could not connect to " + host;
    int left = 0;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) ++left;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next, --left) {
        const auto share = (deadline - std::min(deadline, Clock::now())) / left;
        const auto until = Clock::now() + share;
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        bool up = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!up && (errno == EINPROGRESS || errno == EINTR)) {
            int soError = 0;
            socklen_t length = sizeof soError;
            up = PollUntil(fd, POLLOUT, until) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 &&
                 soError == 0;
        }
        if (!up) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

// The most one reply may take, its lines together: a peer that never ends
// its reply is given up on where libcurl gives up on one.
constexpr std::size_t kMaxReplyBytes = 300 * 1024;

// One complete reply (multi-line replies included), or nothing when the
// line closed, the deadline passed, the first line starts no reply or the
// reply grew past its limit.
std::optional<Reply> ReadReply(int fd, std::string& pending, Clock::time_point deadline) {
    FtpReplyReader reader;
    std::size_t taken = 0;
    while (reader.Replies().empty()) {
        const auto eol = pending.find('\n');
        if (eol == std::string::npos) {
            if (taken + pending.size() > kMaxReplyBytes) return std::nullopt;
            if (!PollUntil(fd, POLLIN, deadline)) return std::nullopt;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            pending.append(buffer, static_cast<size_t>(n));
            continue;
        }
        taken += eol + 1;
        if (taken > kMaxReplyBytes) return std::nullopt;
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        if (!reader.Line(line, true)) return std::nullopt;  // not an FTP server
    }
    return reader.Replies().front();
}

}  // namespace

FtpClient::FtpClient() : impl_(std::make_unique<Impl>()) {}

FtpClient::~FtpClient() = default;

bool FtpClient::Connect(const FtpOptions& options) {
    GlobalInit();
    impl_->Close();
    impl_->options = options;
    impl_->folder.assign(1, '/');  // not = "/": GCC 12 -O3 warns falsely (-Wrestrict)
    impl_->connectError = ConnectError::Other;
    // What the questions about one name tell holds for the server and
    // account, not for one connection.
    std::string server = options.host;
    server += '\n';
    server += std::to_string(options.port);
    server += '\n';
    server += options.user;
    if (server != impl_->saysOf) {
        impl_->saysIn.clear();
        impl_->unanswered.fill(false);
        impl_->saysOf = std::move(server);
    }
    impl_->refusesRenameOver.reset();
    if (options.host.empty() || HasControlCharacters(options.host) || HasControlCharacters(options.user) ||
        HasControlCharacters(options.password) || options.port <= 0 || options.port > 65535) {
        impl_->Fail("Invalid host, port, user name or password.");
        return false;
    }
    impl_->curl = curl_easy_init();
    if (!impl_->curl) {
        impl_->Fail("Out of memory.");
        return false;
    }
    // Logging in on the login folder: libcurl asks for it (PWD) at once.
    impl_->Prepare("ftp://" + impl_->HostPart() + ":" + std::to_string(options.port) + "/");
    curl_easy_setopt(impl_->curl, CURLOPT_NOBODY, 1L);
    const bool ok = impl_->Perform();
    if (!ok) {
        const std::string reply = impl_->lastReply;
        const int code = impl_->lastReplyCode;
        bool refused = impl_->lastCurlCode == CURLE_LOGIN_DENIED;
        for (const auto& r : impl_->replies) refused = refused || r.code == 530;
        impl_->connectError = refused                   ? ConnectError::LoginRefused
                              : impl_->replies.empty() ? ConnectError::Unreachable
                                                       : ConnectError::Other;
        impl_->Close();
        impl_->lastReply = reply;
        impl_->lastReplyCode = code;
        return false;
    }
    for (const auto& reply : impl_->replies) {
        if (reply.code == 257) {
            if (auto path = FtpQuotedPath(reply.text); path && !path->empty() && path->front() == '/') {
                impl_->folder = impl_->Resolve(*path);
            }
        }
    }
    impl_->connected = true;
    impl_->connectError = ConnectError::None;
    return true;
}

bool FtpClient::Probe(const FtpOptions& options) {
    impl_->Close();
    impl_->options = options;
    impl_->folder.assign(1, '/');
    impl_->connectError = ConnectError::Other;
    if (options.host.empty() || HasControlCharacters(options.host) || options.port <= 0 || options.port > 65535) {
        impl_->Fail("Invalid host or port.");
        return false;
    }
    const auto deadline = Clock::now() + options.connectTimeout;
    std::string error;
    const int fd = ConnectSocket(options.host, options.port, deadline, error);
    if (fd < 0) {
        impl_->Fail(error);
        impl_->connectError = ConnectError::Unreachable;
        return false;
    }
    std::string pending;
    const auto greeting = ReadReply(fd, pending, deadline);
    if (!greeting) {
        close(fd);
        impl_->Fail("No greeting from " + options.host);
        impl_->connectError = ConnectError::Unreachable;
        return false;
    }
    impl_->lastReply = greeting->text;
    impl_->lastReplyCode = greeting->code;
    const bool greeted = greeting->code >= 200 && greeting->code < 300;
    // The goodbye; its answer is waited for briefly so the server sees an
    // orderly end rather than a reset.
    static constexpr char kQuit[] = "QUIT\r\n";
    if (send(fd, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kQuit - 1)) {
        ReadReply(fd, pending, std::min(deadline, Clock::now() + std::chrono::seconds(5)));
    }
    close(fd);
    impl_->connectError = greeted ? ConnectError::None : ConnectError::Other;
    return greeted;
}

FtpClient::ConnectError FtpClient::LastConnectError() const { return impl_->connectError; }

bool FtpClient::Connected() const { return impl_->connected; }

void FtpClient::Quit() { impl_->Close(); }

bool FtpClient::ChangeFolder(const std::string& folder) {
    if (!impl_->connected) {
        impl_->Fail("Not connected.");
        return false;
    }
    if (folder.empty() || HasControlCharacters(folder)) {
        impl_->Fail("Invalid remote folder name.");
        return false;
    }
    const std::string target = impl_->Resolve(folder);
    // Checked with one CWD of the whole path; a refusal leaves the current
    // folder as it was. Every operation names its files by their whole
    // paths, so nothing depends on the server's own current folder.
    if (!impl_->Commands({"CWD " + target})) return false;
    impl_->folder = target;
    return true;
}

std::string FtpClient::CurrentFolder() const { return impl_->folder; }

namespace {

// Bytes held in memory, handed to libcurl as it reads them.
struct MemorySource {
    std::string_view bytes;
    static size_t Read(char* buffer, size_t size, size_t count, void* self) {
        auto* source = static_cast<MemorySource*>(self);
        const size_t n = std::min(size * count, source->bytes.size());
        std::memcpy(buffer, source->bytes.data(), n);
        source->bytes.remove_prefix(n);
        return n;
    }
};

}  // namespace

bool FtpClient::Upload(const Source& source, const std::string& remoteName, bool binary, bool complete) {
    impl_->marksLeft = false;
    const auto target = impl_->FileTarget(remoteName);
    if (!target) return false;
    std::FILE* file = nullptr;
    curl_off_t size = -1;
    MemorySource memory{source.bytes};
    if (source.file) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*source.file, ec)) {
            impl_->Fail("No such local file: " + source.file->string());
            return false;
        }
        file = std::fopen(source.file->c_str(), "rbe");
        if (!file) {
            impl_->Fail("Cannot open the local file " + source.file->string() + ": " + std::strerror(errno));
            return false;
        }
        const auto length = std::filesystem::file_size(*source.file, ec);
        if (!ec) size = static_cast<curl_off_t>(length);
    } else {
        size = static_cast<curl_off_t>(source.bytes.size());
    }
    // A complete upload goes under the temporary name and is renamed in the
    // same exchange once the server has confirmed the whole transfer
    // (libcurl checks that every byte went).
    Impl::Target sent = *target;
    std::vector<std::string> after;
    if (complete) {
        sent.name = TemporaryName(target->name);
        after = {"RNFR " + sent.Path(), "RNTO " + target->Path()};
    }
    CURL* curl = impl_->curl;
    bool ok = impl_->Transfer(impl_->FileUrl(sent), binary, [&] {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        if (file) {
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &std::fread);
            curl_easy_setopt(curl, CURLOPT_READDATA, file);
        } else {
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &MemorySource::Read);
            curl_easy_setopt(curl, CURLOPT_READDATA, &memory);
        }
        if (size >= 0) curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, size);
    }, after);
    if (file) std::fclose(file);
    // Arrived, but the server refused the rename onto the target (it took
    // the source name, 350, and refused the new one). The target is never
    // deleted for it: only a server that renames onto no existing name has
    // it moved aside for the upload; any other refusal (of that name alone,
    // or of a folder there) leaves it as it was. A refused source name
    // leaves the target as it was too.
    const std::vector<Reply>& replies = impl_->replies;
    const bool sourceTaken = replies.size() >= 2 && replies[replies.size() - 2].code == 350;
    bool targetMoved = false;
    if (!ok && complete && impl_->lastCurlCode == CURLE_QUOTE_ERROR && sourceTaken) {
        const std::string reply = LastReply();
        const int code = LastReplyCode();
        // A target the server tells no size of is no file (a folder): it stays.
        ok = impl_->RefusesRenameOver(sent) && Size(target->Path()) &&
             impl_->PlaceMovingAside(sent, *target, targetMoved);
        if (!ok) {
            impl_->lastReply = reply;
            impl_->lastReplyCode = code;
        }
    }
    // A failed upload leaves nothing under the temporary name, unless the
    // file it was to replace may be away from its name: then the temporary
    // holds the newest copy, for the caller to take back.
    if (!ok && complete && !targetMoved) impl_->Discard(sent);
    return ok;
}

bool FtpClient::Put(const std::filesystem::path& local, const std::string& remoteName, bool binary) {
    return Upload(Source{&local, {}}, remoteName, binary, false);
}

bool FtpClient::PutComplete(const std::filesystem::path& local, const std::string& remoteName, bool binary) {
    return Upload(Source{&local, {}}, remoteName, binary, true);
}

bool FtpClient::PutBytesComplete(std::string_view bytes, const std::string& remoteName, bool binary) {
    return Upload(Source{nullptr, bytes}, remoteName, binary, true);
}

bool FtpClient::PutNew(const std::filesystem::path& local, const std::string& remoteName, bool binary) {
    impl_->nameHeld = false;
    const auto target = impl_->FileTarget(remoteName);
    if (!target) return false;
    // A server that tells nothing about a name gets no file that could
    // only be renamed over one.
    const auto untold = [&] {
        impl_->Fail("The server does not tell whether it holds " + target->name +
                    " (MLST, MDTM, a listing of the name and RNFR are refused or unanswered): the file is "
                    "not renamed onto that name.");
    };
    if (impl_->NoQuestionTells(target->folder)) {
        untold();
        return false;
    }
    Impl::Target sent = *target;
    sent.name = TemporaryName(target->name);
    std::error_code ec;
    const auto size = std::filesystem::file_size(local, ec);
    if (!Upload(Source{&local, {}}, sent.Path(), binary, false)) {
        impl_->Discard(sent);
        return false;
    }
    // The name just stored certainly exists: it shows what a "no" means.
    const std::optional<bool> held = impl_->Holds(*target, &sent);
    if (held && !*held) {
        if (impl_->Commands({"RNFR " + sent.Path(), "RNTO " + target->Path()})) return true;
        // No answer came (the link dropped): the rename may have been done.
        // It was when the temporary name is gone and the name holds as many
        // bytes as were sent; sending again would put the file there twice.
        if (impl_->lastReplyCode == 0 && !ec) {
            const std::string reply = LastReply();
            const std::optional<bool> left = impl_->Holds(sent);
            if (left && !*left && Size(target->Path()) == static_cast<std::int64_t>(size)) return true;
            impl_->lastReply = reply;
            impl_->lastReplyCode = 0;
        }
    }
    // Not renamed: the name is held, the server does not tell, or what it
    // answered tells why. The temporary name goes; the reply stays the one
    // that told.
    if (held && *held) impl_->Fail("The server holds " + target->name + " already: it is not replaced.");
    if (!held && impl_->NoQuestionTells(target->folder)) untold();
    impl_->Discard(sent);
    impl_->nameHeld = held && *held;
    return false;
}

bool FtpClient::NameWasHeld() const { return impl_->nameHeld; }

bool FtpClient::MarksLeft() const { return impl_->marksLeft; }

namespace {
// `remoteName` with `mark` before its last part.
std::string MarkedName(const std::string& remoteName, std::string_view mark) {
    const auto slash = remoteName.rfind('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    return remoteName.substr(0, at) + std::string(mark) + remoteName.substr(at);
}
}  // namespace

std::string FtpClient::TemporaryName(const std::string& remoteName) { return MarkedName(remoteName, ".~part-"); }

std::string FtpClient::AsideName(const std::string& remoteName) { return MarkedName(remoteName, kAsideMark); }

std::string FtpClient::ProbeName(const std::string& remoteName) {
    return MarkedName(TemporaryName(remoteName), kProbeMark);
}

std::optional<std::string> FtpClient::GetBytes(const std::string& remoteName, bool binary, std::uint64_t maxBytes) {
    const auto target = impl_->FileTarget(remoteName);
    if (!target) return std::nullopt;
    std::string bytes;
    Impl::BoundedSink sink{&bytes, nullptr, maxBytes};
    CURL* curl = impl_->curl;
    const bool ok = impl_->Transfer(impl_->FileUrl(*target), binary, [&] {
        sink.Use(curl);
        if (!binary) curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    });
    if (!impl_->ReadWithin(ok, sink, target->name)) return std::nullopt;
    return bytes;
}

bool FtpClient::Get(const std::string& remoteName, const std::filesystem::path& local, bool binary,
                    std::uint64_t maxBytes) {
    const auto target = impl_->FileTarget(remoteName);
    if (!target) return false;
    // The file comes into a temporary file beside `local`, which takes its
    // place only when all of it arrived.
    const std::filesystem::path folder = local.has_parent_path() ? local.parent_path() : ".";
    // Hidden from FindFiles as a write in progress.
    std::string pattern = HiddenSibling(folder / local.filename(), ".~pallix-partXXXXXX").string();
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        impl_->Fail("Cannot create a file in " + folder.string() + ": " + std::strerror(errno));
        return false;
    }
    const std::filesystem::path temporary = pattern;
    // mkstemp's owner-only mode would outlive the rename.
    struct stat existing {};
    fchmod(fd, stat(local.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        std::filesystem::remove(temporary);
        impl_->Fail("Cannot write the local file " + local.string());
        return false;
    }
    Impl::BoundedSink sink{nullptr, file, maxBytes};
    CURL* curl = impl_->curl;
    bool ok = impl_->Transfer(impl_->FileUrl(*target), binary, [&] {
        sink.Use(curl);
        // No SIZE before it: servers refuse SIZE in text type.
        if (!binary) curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    });
    ok = impl_->ReadWithin(ok, sink, target->name);
    const bool written = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    std::fclose(file);
    if (ok && !written) {
        impl_->Fail("Cannot write the local file " + local.string());
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temporary, local, ec);
        if (ec) {
            impl_->Fail("Cannot replace the local file " + local.string() + ": " + ec.message());
            ok = false;
        }
    }
    if (!ok) std::filesystem::remove(temporary, ec);
    return ok;
}

std::optional<std::int64_t> FtpClient::Size(const std::string& remoteName) {
    const auto target = impl_->FileTarget(remoteName);
    if (!target) return std::nullopt;
    // Without a body libcurl asks SIZE, in binary type (servers answer it
    // in binary type only).
    CurlList binaryType;
    if (impl_->typeUnsure) binaryType.Add("TYPE I");
    impl_->Prepare(impl_->FileUrl(*target));
    curl_easy_setopt(impl_->curl, CURLOPT_NOBODY, 1L);
    if (binaryType.Get()) curl_easy_setopt(impl_->curl, CURLOPT_QUOTE, binaryType.Get());
    if (!impl_->Perform()) return std::nullopt;
    impl_->typeUnsure = false;
    curl_off_t length = -1;
    curl_easy_getinfo(impl_->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0) return std::nullopt;
    return static_cast<std::int64_t>(length);
}

std::optional<bool> FtpClient::Holds(const std::string& remoteName) {
    impl_->readTooLarge = false;
    const auto target = impl_->FileTarget(remoteName);
    if (!target) return std::nullopt;
    return impl_->Holds(*target);
}

bool FtpClient::Exists(const std::string& remoteName) { return Holds(remoteName).value_or(false); }

bool FtpClient::Delete(const std::string& remoteName) {
    const auto target = impl_->FileTarget(remoteName);
    if (!target) return false;
    // A refusal is the answer, not a fault of the link: the connection
    // stays (libcurl closes it after a refused command of its own).
    return impl_->Commands({"*DELE " + target->Path()}) && impl_->lastReplyCode / 100 == 2;
}

bool FtpClient::Rename(const std::string& from, const std::string& to) {
    const auto source = impl_->FileTarget(from);
    if (!source) return false;
    const auto destination = impl_->FileTarget(to);
    if (!destination) return false;
    return impl_->Commands({"RNFR " + source->Path(), "RNTO " + destination->Path()});
}

std::optional<std::vector<std::string>> FtpClient::List() {
    if (!impl_->connected) {
        impl_->Fail("Not connected.");
        return std::nullopt;
    }
    return impl_->ListFolder(impl_->folder);
}

bool FtpReplyReader::Line(std::string_view line, bool strict) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // A reply code: three digits, the first 1 to 5.
    const bool numbered = line.size() >= 3 && line[0] >= '1' && line[0] <= '5' &&
                          std::isdigit(static_cast<unsigned char>(line[1])) &&
                          std::isdigit(static_cast<unsigned char>(line[2]));
    const int code = numbered ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : 0;
    const char mark = line.size() > 3 ? line[3] : ' ';
    if (multi_) {
        partial_.text += '\n';
        partial_.text += line;
        if (numbered && code == partial_.code && mark == ' ') {
            replies_.push_back(std::move(partial_));
            multi_ = false;
        }
        return true;
    }
    if (!numbered || (mark != ' ' && mark != '-')) return !strict;
    partial_ = Reply{code, std::string(line)};
    if (mark == '-') {
        multi_ = true;
    } else {
        replies_.push_back(std::move(partial_));
    }
    return true;
}

void FtpReplyReader::Clear() {
    replies_.clear();
    partial_ = Reply{};
    multi_ = false;
}

std::optional<std::string> FtpQuotedPath(std::string_view reply) {
    const auto open = reply.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    std::string path;
    for (size_t i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != '"') {
            path += reply[i];
        } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
            path += '"';
            ++i;
        } else {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<std::string> FtpNameList(std::string_view body) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view name = body.substr(start, end - start);
        if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        // Some servers answer with paths.
        const auto slash = name.rfind('/');
        if (slash != std::string_view::npos) name = name.substr(slash + 1);
        if (!name.empty() && name != "." && name != "..") names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

bool FtpClient::ReadTooLarge() const { return impl_->readTooLarge; }

const std::string& FtpClient::LastReply() const { return impl_->lastReply; }

int FtpClient::LastReplyCode() const { return impl_->lastReplyCode; }

}  // namespace pallix
