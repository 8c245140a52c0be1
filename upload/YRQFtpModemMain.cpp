// YRQFtpModem: the dial-up uploader of the end-of-day outbox.
#include <iostream>

#include "platform/Process.h"
#include "upload/CDialFtpTransfer.h"

int main() {
    pallix::InstallCloseSignalHandler();
    std::cout << pallix::upload::kWaitBanner << std::endl;
    return pallix::upload::RunDialUpUpload();
}
