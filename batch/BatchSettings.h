#pragma once
// What the batch converter reads and writes besides its data: the keys of
// PC Pallix's settings file it shares, the central server's login, the
// status sink of its dialog and the history file BatchHistory.txt.

#include <filesystem>
#include <string>
#include <string_view>

namespace pallix::batch {

struct BatchSettings {
    bool kpVersion = true;   // [KP Version] Flag
    std::string posFolder;   // [POS File Directory] Path, Windows form
};

// PCPallix.ini of the program's folder: reads [KP Version] Flag (default
// on) and writes it back, writes [KPFormat Update] Flag = 0, reads
// [POS File Directory] Path (default "C:\out"). One write for both keys.
BatchSettings ReadBatchSettings(const std::filesystem::path& pcpallixIni);
std::filesystem::path PcpallixIniPath();  // PCPallix.ini beside the program

// The central FTP server: CmdLinePCPallix.ini [Central FTP] Host, Port
// (default 21), Username and Password. Username and Password missing there
// come from the installation's defaults file PCPallixDefaults.ini [Central
// FTP]; the host may come from it too. The program holds no login.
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
};

// BatchHistory.txt in the program's folder: 8-bit lines, CR LF on disk,
// each appended as it comes.
class HistoryFile {
public:
    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return open_; }
    void Append(std::string_view line);
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    bool open_ = false;
};

}  // namespace pallix::batch
