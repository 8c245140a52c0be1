/*
 * Turns a drawing function into a PDF file in the printer folder. PrintJob() first claims a new,
 * empty file under a free name, then has a PdfCanvas write the document to that path. A standard
 * exception from any of these steps ends in its one catch block, which removes the file, shows the
 * message and returns an empty path.
 */
#include "ui/Printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "ui/PdfCanvas.h"

namespace pallix {

namespace fs = std::filesystem;

namespace {

// The title as a file name: characters a name cannot hold become '_'.
std::string FileTitle(std::u16string_view title) {
    std::string name = WideToUtf8(title);
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == ':') c = '_';
    return name.empty() ? std::string("Printout") : name;
}

}  // namespace

fs::path PrinterFolder() {
    // A variable that is set but empty counts as not set.
    if (const char* dir = std::getenv("PALLIX_PRINT_DIR"); dir != nullptr && *dir != '\0') return fs::path(dir);
    return ProgramFolder() / "Printouts";
}

fs::path CreatePrintFile(const fs::path& folder, std::u16string_view title, const LocalTime& start) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The second test covers a path that exists without being a folder, where there may be no
    // error code to report.
    if (ec || !fs::is_directory(folder))
        throw PrinterError("The printer folder " + folder.string() + " cannot be made: " +
                           (ec ? ec.message() : std::string("not a folder")));
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d", start.year, start.month, start.day,
                  start.hour, start.minute, start.second);
    const std::string base = FileTitle(title) + " " + stamp;
    for (int copy = 1;; ++copy) {
        const fs::path file = folder / (copy == 1 ? base + ".pdf" : base + " (" + std::to_string(copy) + ").pdf");
        // Created exclusively: an earlier job's file is never replaced.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return file;
        }
        // Only a taken name leads to the next number; any other error would come back for each
        // number and the loop would not end.
        if (errno != EEXIST)
            throw PrinterError("The printer folder " + folder.string() + " cannot be written: " +
                               std::strerror(errno));
    }
}

fs::path PrintJob(std::u16string_view title, int dotsPerInch, const std::function<void(Canvas&)>& draw) {
    fs::path file;
    try {
        file = CreatePrintFile(PrinterFolder(), title, LocalNow());
        PdfCanvas canvas(file, dotsPerInch);
        if (!canvas.BeginDoc(title)) throw PrinterError("The printer cannot start " + file.string());
        draw(canvas);
        // Closes the document before its path is handed out.
        canvas.EndDoc();
        return file;
    } catch (const std::exception& error) {
        std::error_code ec;
        // The canvas is already destroyed here, so the document is closed before its file goes.
        // The path is still empty when CreatePrintFile() itself failed.
        if (!file.empty()) fs::remove(file, ec);
        ShowErrorBox(ToWide(error.what()));
        return {};
    }
}

}  // namespace pallix
