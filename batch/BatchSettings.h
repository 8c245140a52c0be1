#pragma once
// What the batch converter reads and writes besides its data: the keys of
// PC Pallix's settings file it shares, the central server's login, the
// status sink of its dialog and the history file BatchHistory.txt.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pallix::batch {

struct BatchSettings {
    bool kpVersion = true;   // [KP Version] Flag
    std::string posFolder;   // [POS File Directory] Path, Windows form
    // Why the flags could not be written back; empty when they were. The
    // file then stays as it was: the next run still finds the flags PC
    // Pallix set.
    std::string notWritten;
};

// PCPallix.ini of the program's folder: reads [KP Version] Flag (default
// on) and writes it back, writes [KPFormat Update] Flag = 0, reads
// [POS File Directory] Path (default "C:\out"). One write for both keys;
// a write that fails is told through `notWritten`.
BatchSettings ReadBatchSettings(const std::filesystem::path& pcpallixIni);

// The central FTP server: CmdLinePCPallix.ini [Central FTP] Host, Port
// (default 21), Username and Password. Username and Password missing there
// come from the installation's defaults file PCPallixDefaults.ini [Central
// FTP]; the host may come from it too. The program holds no login. The
// values are UTF-8 text, whatever letters they hold.
struct CentralFtpLogin {
    std::string host;
    int port = 21;
    std::string username;
    std::string password;
};
CentralFtpLogin ReadCentralFtpLogin(const std::filesystem::path& ownIni, const std::filesystem::path& defaults);

// The local short date and long time of the platform clock ("%x %X").
std::string DateTimeText();

// Where the steps report to: the dialog's list box, progress bar and
// labels, and the history file.
class BatchSink {
public:
    virtual ~BatchSink() = default;
    virtual void Status(std::string_view line) = 0;  // inserted at the top
    virtual void ClearStatus() = 0;
    virtual void Progress() = 0;
    virtual void NewProductsFound() = 0;  // shows the two labels
    virtual void History(std::string_view line) = 0;
    // Lines that are on the disk when this returns (the files they record
    // are deleted next).
    virtual void HistoryDurable(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) History(line);
    }
    // The history's size now, and whether it holds `line` from `from` on
    // among the lines of earlier runs (written by a run that ended before
    // it deleted the file the line records).
    virtual std::uint64_t HistorySize() { return 0; }
    virtual bool HistoryHolds(std::string_view /*line*/, std::uint64_t /*from*/) { return false; }
};

// BatchHistory.txt in the program's folder: 8-bit lines, CR LF on disk,
// each appended as it comes. A line that cannot be written (a read-only
// file, a full disk) is told through Failure().
class HistoryFile {
public:
    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return open_; }
    bool Append(std::string_view line);
    // The lines in one write, synced to the disk.
    bool AppendDurable(const std::vector<std::string>& lines);
    // Whether the file holds `line` as a whole line, beginning at or after
    // byte `from` and ending at or before byte `to`.
    bool Holds(std::string_view line, std::uint64_t from, std::uint64_t to) const;
    std::uint64_t Size() const;
    const std::filesystem::path& Path() const { return path_; }
    // Why the first line not written was not; empty while every line went.
    const std::string& Failure() const { return failure_; }

private:
    bool Write(std::string_view text, bool durable);

    std::filesystem::path path_;
    bool open_ = false;
    std::string failure_;
};

}  // namespace pallix::batch
