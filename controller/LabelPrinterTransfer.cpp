/*
 * Sends two list files to a label printer over FTP and tests whether its host can be reached.
 * Transfer reads the login from the settings file into options_, connects, puts the files in table
 * order and passes the server's replies to the view; the first failure ends it. Test overwrites
 * host and port in the same options_, so it probes with the rest as earlier calls left it. Without
 * a view, progress and captions are dropped, but the message boxes still appear.
 */
#include "controller/LabelPrinterTransfer.h"

#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"

#include <cctype>

namespace pallix {

namespace {

void Box(std::u16string_view text, std::u16string_view caption) { ShowMessageBox(text, caption, MB_OK); }

}  // namespace

LabelPrinterLink::LabelPrinterLink()
{
    options_.port = 21;
    options_.passive = false;
}

void LabelPrinterLink::SetTimeLimits(std::chrono::seconds connect, std::chrono::seconds stall)
{
    options_.connectTimeout = connect;
    options_.stallTimeout = stall;
}

void LabelPrinterLink::Advance(int by)
{
    if (view_ != nullptr)
        view_->AdvanceProgress(by);
}

// Strips a three-digit code and the blank or hyphen after it from each line that has one:
// "226-Stored\r\n226 Done\r\n" becomes "Stored\nDone". A line such as "2264 bytes" keeps its
// digits, because its fourth character is neither.
std::u16string LabelPrinterLink::ReplyText(const std::string& reply)
{
    std::string text;
    std::size_t start = 0;
    while (start < reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string::npos)
            end = reply.size();
        std::string line = reply.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
            (line.size() == 3 || line[3] == ' ' || line[3] == '-'))
            line.erase(0, line.size() > 3 ? 4 : 3);
        // Testing the text gathered so far drops blank lines at the start and keeps later ones.
        if (!text.empty())
            text += '\n';
        text += line;
        start = end + 1;
    }
    return Utf8ToWide(text);
}

bool LabelPrinterLink::Transfer()
{
    const std::filesystem::path ini = SettingsFilePath();
    LabelPrinterLogin login = ReadLabelPrinterLogin(ini);
    options_.host = login.host;
    options_.port = login.port;
    options_.user = login.username;
    options_.password = login.password;
    options_.passive = login.passive;
    login.passwordDefaulted = true;  // the password is never written back
    WriteLabelPrinterLogin(ini, login);
    const std::string posFolder = ReadPosFileDirectory(IniFile(ini));

    if (!client_.Connect(options_)) {
        // A refused log-in means that the host did answer; every other connect error gets the host
        // box and leaves the progress untouched.
        if (client_.LastConnectError() != FtpClient::ConnectError::LoginRefused) {
            Box(u"Host Name Not Found\nCheck Settings and Retry", u"FTP Host Name");
            return false;
        }
        Advance(5);
        Box(u"Login Failed\nCheck Settings and Retry", u"FTP Log In");
        return false;
    }
    Advance(5);
    Advance(5);

    struct File {
        const char* local;
        const char* remote;
        const char16_t* failure;
    };
    static constexpr File kFiles[] = {
        {"PRODUCT.PCP", "PRODUCT.NEW", u"PRODUCT.NEW File transfer failure\nCheck Settings and Retry"},
        {"PREPLIST.PCP", "PREPLIST.NEW", u"PREPLIST.NEW File transfer failure\nCheck Settings and Retry"},
    };
    for (const File& file : kFiles) {
        std::string local = posFolder;
        if (local.empty() || (local.back() != '\\' && local.back() != '/'))
            local += '\\';
        local += file.local;
        // Text type; the bytes go as they are.
        if (!client_.Put(FromAnsiWindowsPath(local), file.remote, false)) {
            // The connection is ended before the box, which waits for the user. A first file
            // already stored is not withdrawn when the second one fails.
            client_.Quit();
            Box(file.failure, u"File Transfer");
            return false;
        }
        if (view_ != nullptr)
            view_->SetMessage(ReplyText(client_.LastReply()));
        Advance(5);
    }
    client_.Quit();
    return true;
}

bool LabelPrinterLink::Test(const std::string& host)
{
    options_.host = host;
    // Never the port of an earlier run, nor 21 before the first one: the
    // printer is tested where the transfer will reach it.
    options_.port = ReadLabelPrinterLogin(SettingsFilePath()).port;
    const bool found = client_.Probe(options_);
    if (!found) {
        interactive_ = false;
        Box(u"**** Host Name Not Found ****\n**** Check Name and Retry****", u"LP2 FTP Connect Test");
        return false;
    }
    if (interactive_)
        Box(u"Host Name Found\nConnected to LP2 FTP", u"LP2 FTP Connect Test");
    // Cleared so that an interactive test cannot make a later quiet one show its success box.
    interactive_ = false;
    return true;
}

}  // namespace pallix
