// YRQftp: the broadband uploader of the end-of-day outbox.
#include <iostream>

#include "platform/Process.h"
#include "upload/CFtpUpload.h"

int main() {
    pallix::InstallCloseSignalHandler();
    std::cout << pallix::upload::kWaitBanner << std::endl;
    pallix::upload::CFtpUpload upload;
    return upload.Run();
}
