#pragma once
// The label printer's FTP link: the transfer of the day's product and
// preparation lists ("PRODUCT.PCP" and "PREPLIST.PCP" of the POS file folder,
// stored on the printer as "PRODUCT.NEW" and "PREPLIST.NEW") and the
// connection test of the setup box. Window-free: boxes go through the modal
// service, progress and the status caption through LabelPrinterView.
//
// Like the FTP component it stands for, the link keeps host, port, user
// name, password and passive mode from one operation to the next; the
// connection test takes the port of [GVTS] Port as it stands at each test
// (the printer's FTP server need not listen on 21).

#include "platform/FtpClient.h"

#include <string>

namespace pallix {

// What the transfer shows on the Data Transfer page.
class LabelPrinterView {
public:
    virtual ~LabelPrinterView() = default;
    virtual void AdvanceProgress(int by) = 0;
    virtual void SetMessage(const std::u16string& caption) = 0;
};

class LabelPrinterLink {
public:
    LabelPrinterLink();

    // The client's properties as they stand.
    const FtpOptions& Options() const { return options_; }
    const std::string& Host() const { return options_.host; }
    void SetHost(std::string host) { options_.host = std::move(host); }
    // Shortens the network time limits (tests).
    void SetTimeLimits(std::chrono::seconds connect, std::chrono::seconds stall);

    // The page that shows progress and the after-put caption (none: nothing
    // is shown).
    void SetView(LabelPrinterView* view) { view_ = view; }

    // Set by the setup box's Test button and by the caller before a quiet
    // test; every test clears it.
    void SetTestInteractive(bool on) { interactive_ = on; }
    bool TestInteractive() const { return interactive_; }

    // The transfer. Reads the login from [GVTS] of the settings file and
    // writes Host, Port, Username and Passive back (never the password);
    // every failure shows its box and ends the transfer with the connection
    // closed. True when both files went.
    bool Transfer();

    // The connection test on `host` and the port of the settings file (the
    // rest stays as the link holds it): a connect without log-in. A failure shows its box; success shows one only when
    // the test is interactive. Clears the interactive flag.
    bool Test(const std::string& host);

    // The caption after a put: the server's last reply without its code.
    static std::u16string ReplyText(const std::string& reply);

private:
    void Advance(int by);

    FtpClient client_;
    FtpOptions options_;
    LabelPrinterView* view_ = nullptr;
    bool interactive_ = false;
};

}  // namespace pallix
