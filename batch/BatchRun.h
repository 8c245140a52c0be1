#pragma once
// The batch converter's five steps, one at a time, as its dialog runs them:
//   0 convert the POS exports of every restaurant (ConvertToPOS, batch mode)
//   1 open BatchHistory.txt
//   2 settings, "New Products Found" emptied, the master files read
//   3 the controller files of every restaurant built
//   4 the controller files sent to the central server
// The step number goes up before a step's work, so no step runs twice.

#include "batch/BatchBuild.h"
#include "batch/BatchMasters.h"
#include "batch/BatchSettings.h"
#include "batch/BatchWork.h"
#include "forecast/ConvertToPOS.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pallix::batch {

// What the dialog shows besides the status lines.
class BatchView {
public:
    virtual ~BatchView() = default;
    virtual void Status(std::string_view line) = 0;  // inserted at the top
    virtual void ClearStatus() = 0;
    virtual void Progress() = 0;
    virtual void NewProductsFound() = 0;  // labels 1 and 2 shown
    // Labels 3 and 4 shown, the button reads "OK", the last status line,
    // the progress bar back to 0. `words`: whether every export was
    // converted and every forecast built, sent and recorded (EndWords).
    virtual void EndDisplay(std::string_view words) = 0;
};

// The end display's words.
inline constexpr std::string_view kAllSent = "All Converted Files Sent to the Server";
inline constexpr std::string_view kNotAllSent = "Not All Files Sent - See BatchHistory.txt";
// When BatchHistory.txt could not be written.
inline constexpr std::string_view kAllSentNoHistory = "All Converted Files Sent - BatchHistory.txt Not Written";
inline constexpr std::string_view kNotAllSentNoHistory = "Not All Files Sent - BatchHistory.txt Not Written";

// Exit codes of the program.
inline constexpr int kExitDone = 0;          // nothing new, everything sent (or the window closed)
inline constexpr int kExitNewProducts = 33;  // a forecast named a new product, everything else sent
inline constexpr int kExitMasterFault = 1;   // Ignore.txt or KPFormat.txt missing or bad
// An export, forecast or file was not converted, built or sent, a file
// built or sent could not be deleted, a line of BatchHistory.txt was not
// written, or the run could not begin.
inline constexpr int kExitNotAllSent = 2;
inline constexpr int kExitAlreadyRunning = 3;  // another run of this installation is going

class BatchRun : private BatchSink {
public:
    explicit BatchRun(BatchView& view) : view_(view) {}
    // A run that ends before its build leaves this run's conversions as the
    // conversion writes them.
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    std::uint16_t step = 0;   // the next step; 5 = all done
    bool newProducts = false;
    int failures = 0;         // exports, forecasts and restaurants not converted, built or sent
    bool kpVersion = true;
    std::string posFolder;    // Windows form
    // Files the build stages before they are put in place together (whole
    // restaurants at a time). Each time costs two syncs of the file system,
    // whatever it holds: a backlog of weeks for hundreds of restaurants goes
    // in place at once.
    std::size_t filesPerSync = 16384;
    // Bytes of converted forecasts kept in memory for the build; the rest
    // are written at once, with their "convert" copies.
    std::size_t convertedInMemory = kConvertedInMemory;

    // Runs the step `step` names. Returns an exit code when the run must
    // end the program (a master file failed, another run is going). Step 0
    // first takes the installation's run lock.
    std::optional<int> RunStep();
    // The exit code of a click on the button: what was not sent outweighs
    // new products.
    // Files built by this run that the upload has not had yet count as not
    // sent (a run ended before its upload). A file built or sent that
    // could not be deleted (its forecast's "convert" copy, or the file
    // sent) is told as a failure too, though everything was sent.
    int ExitCode() const {
        return failures > 0 || notUploaded_ > 0 || notDeleted_ > 0 || !history_.Failure().empty()
                   ? kExitNotAllSent
               : newProducts ? kExitNewProducts
                             : kExitDone;
    }
    // The end display's words for the run so far.
    std::string_view EndWords() const;

    // Deletes the forecasts left in "New Products Found" by the last run.
    void EmptyNewProductsFolder() const;

private:
    // Takes the run lock; the reason when the run cannot begin.
    std::optional<std::string> Begin();
    void Convert();
    std::optional<int> ReadMasters();
    void Build();
    void Upload();

    // What the build and the upload report: to the view and the history.
    void Status(std::string_view line) override { view_.Status(line); }
    void ClearStatus() override { view_.ClearStatus(); }
    void Progress() override { view_.Progress(); }
    void NewProductsFound() override { view_.NewProductsFound(); }
    void History(std::string_view line) override;
    void HistoryDurable(const std::vector<std::string>& lines) override;
    std::uint64_t HistorySize() override { return history_.Size(); }
    bool HistoryHolds(std::string_view line, std::uint64_t from) override {
        return history_.Holds(line, from, historyAtOpen_);
    }
    void TellHistory(bool written);

    BatchView& view_;
    int notUploaded_ = 0;  // files built by this run, the upload not run yet
    int notDeleted_ = 0;   // files built or sent that could not be deleted
    HistoryFile history_;
    bool historyTold_ = false;
    std::uint64_t historyAtOpen_ = 0;  // its size when this run opened it
    MasterData master_;
    RunLock lock_;
    std::filesystem::path work_;
    std::set<std::string> held_;      // restaurants the build held back from the upload
    std::vector<std::string> early_;  // history lines of step 0, written at step 1
    // Step 0's forecasts, written by step 3 with the files built from them.
    std::vector<ConvertToPOS::Converted> converted_;
    void WriteConverted();
};

// The message of a second start while a run is going.
inline constexpr std::string_view kAlreadyRunning = "Batch PC Pallix is already running for this installation.";
// The message when the run lock cannot be taken for another reason.
inline constexpr std::string_view kCannotLock = "Batch PC Pallix cannot run: ";

// PCPallix.ini, Ignore.txt, KPFormat.txt, BatchHistory.txt and the own INI
// beside the program.
std::filesystem::path ProgramFile(std::string_view name);

}  // namespace pallix::batch
