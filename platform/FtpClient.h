#pragma once
// An FTP client on libcurl, for every transfer of the suite (the label
// printer, the batch converter, the uploaders). One control connection is
// kept from Connect to Quit. Every call
// returns its outcome; LastReply() holds the server's last reply text (or
// curl's error text when no reply came).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

struct FtpOptions {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    bool passive = true;
    std::chrono::seconds connectTimeout{30};
    // A transfer that moves less than 1 byte/s for this long is abandoned.
    std::chrono::seconds stallTimeout{60};
};

// The most one read from the server may bring: a file (Get, GetBytes) or a
// folder listing. Far above any real index, settings file or listing; a
// server that sends more, or never ends, is given up on with an error
// that says so (ReadTooLarge()), and nothing of it is kept.
inline constexpr std::uint64_t kFtpMaxReadBytes = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kFtpMaxListingBytes = std::uint64_t{4} << 20;

// The server's replies read a line at a time: "227 text", or a multi-line
// reply from "211-text" to the line "211 text". Lines outside a reply are
// dropped, or with `strict` refused (not an FTP server).
class FtpReplyReader {
public:
    struct Reply {
        int code = 0;
        std::string text;  // its lines, joined with "\n"
    };
    // One line, with or without its line end. False when `strict` and the
    // line starts no reply.
    bool Line(std::string_view line, bool strict = false);
    std::vector<Reply>& Replies() { return replies_; }  // the complete ones
    void Clear();

private:
    std::vector<Reply> replies_;
    Reply partial_;
    bool multi_ = false;
};

// The quoted path of a 257 reply: `257 "/a ""b""" is the current folder.`
std::optional<std::string> FtpQuotedPath(std::string_view reply);
// The names of a name listing (NLST): one a line, a path cut to its last
// part, "." and ".." left out.
std::vector<std::string> FtpNameList(std::string_view body);

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Connects and logs in; false on a refused login or no server
    // (LastConnectError() tells them apart).
    bool Connect(const FtpOptions& options);
    // Connects without logging in: waits for the server's greeting, sends
    // QUIT and closes. Only host, port and connectTimeout are used. True when
    // a server greeted (LastReply() holds the greeting).
    bool Probe(const FtpOptions& options);
    bool Connected() const;
    void Quit();

    // Changes the remote folder (absolute "/a/b" or relative to the current
    // one); checked: false when the server refuses it. "/" is the root.
    bool ChangeFolder(const std::string& folder);
    std::string CurrentFolder() const;

    // Transfers. `binary` false selects ASCII type.
    bool Put(const std::filesystem::path& local, const std::string& remoteName, bool binary = true);
    // At most `maxBytes` (ReadTooLarge() when the server sends more).
    bool Get(const std::string& remoteName, const std::filesystem::path& local, bool binary = true,
             std::uint64_t maxBytes = kFtpMaxReadBytes);
    // Put under TemporaryName(remoteName) and, once the server has
    // confirmed the whole transfer, renamed to `remoteName` in the same
    // exchange, replacing a file of that name. A cut transfer leaves at worst
    // the temporary name, which the next send of the same file replaces.
    bool PutComplete(const std::filesystem::path& local, const std::string& remoteName, bool binary = true);
    // The same with bytes held in memory.
    bool PutBytesComplete(std::string_view bytes, const std::string& remoteName, bool binary = true);
    // As PutComplete, but never replacing a file: once the transfer is
    // complete the folder is asked whether it holds `remoteName` (Holds, on
    // the control connection; the temporary name, which certainly exists,
    // shows what the server's "no" means), and the file is renamed to it
    // only when the server says it does not. False when it does
    // (NameWasHeld() then tells), when the server does not tell (nothing
    // is stored then once that is known), or when the put fails; the
    // temporary name is removed. Between that question and the rename
    // nothing else is sent.
    bool PutNew(const std::filesystem::path& local, const std::string& remoteName, bool binary = true);
    // The last PutNew found its name held.
    bool NameWasHeld() const;
    // The last whole upload that took its name (PutComplete,
    // PutBytesComplete) left beside it a name of its own making that the
    // server would not remove: the empty file of its question whether the
    // server renames onto existing names (ProbeName), or the file it
    // replaced, moved aside (AsideName).
    bool MarksLeft() const;
    static std::string TemporaryName(const std::string& remoteName);
    // The empty file put beside a temporary name to ask whether the server
    // renames onto an existing name (".~probe-.~part-<name>").
    static std::string ProbeName(const std::string& remoteName);
    // Where a replace on a server that renames onto no existing name moves
    // the file it replaces until the new one has its name (".~was-<name>").
    static std::string AsideName(const std::string& remoteName);
    // A remote file's bytes; nothing when it cannot be read, or when it
    // holds more than `maxBytes` (ReadTooLarge()).
    std::optional<std::string> GetBytes(const std::string& remoteName, bool binary = true,
                                        std::uint64_t maxBytes = kFtpMaxReadBytes);
    std::optional<std::int64_t> Size(const std::string& remoteName);
    // Whether the server holds `remoteName` (a file or a folder), asked
    // about that one name, so that the question costs the same in a folder
    // of any size: MLST, else MDTM, else a listing of that name alone, else
    // RNFR of the name (nothing is renamed after it), as far as the server
    // knows and answers them. A "no" (550) means absent only from a
    // question that has found a name that exists on this server (here or
    // in PutNew): an account that may not list or read gets the same 550
    // for every name. Nothing when it cannot be told (LastReply() holds
    // the last answer). That the server does not know or answer a
    // question, and what a question's "no" was found to mean in a folder
    // (learnt for that folder alone: one account may list one folder and
    // only store into the next), are kept for the object's life while the
    // server and account stay the same, across connections.
    std::optional<bool> Holds(const std::string& remoteName);
    // Holds, a name that cannot be told taken as not held.
    bool Exists(const std::string& remoteName);
    bool Delete(const std::string& remoteName);
    bool Rename(const std::string& from, const std::string& to);
    // Names in the current remote folder (NLST); nothing when it cannot be
    // listed, or when the listing runs past kFtpMaxListingBytes
    // (ReadTooLarge()).
    std::optional<std::vector<std::string>> List();
    // The last read (a file or a listing) was given up because the server
    // sent more than its bound. The link is closed with it; the next
    // operation opens it again.
    bool ReadTooLarge() const;

    // Why the last Connect or Probe failed.
    enum class ConnectError {
        None,
        Unreachable,   // no server answered: unknown host, refused, timed out, no greeting
        LoginRefused,  // the server greeted but refused the user name or password
        Other,         // anything else (invalid options, a refused command after log-in)
    };
    ConnectError LastConnectError() const;

    const std::string& LastReply() const;
    int LastReplyCode() const;  // 0 when no reply came

private:
    // What an upload sends: a local file, or bytes held in memory.
    struct Source {
        const std::filesystem::path* file = nullptr;
        std::string_view bytes;
    };
    bool Upload(const Source& source, const std::string& remoteName, bool binary, bool complete);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pallix
