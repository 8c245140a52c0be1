#pragma once
// The batch converter's five steps, one at a time, as its dialog runs them:
//   0 convert the POS exports of every restaurant (ConvertToPOS, batch mode)
//   1 open BatchHistory.txt
//   2 settings, "New Products Found" emptied, the master files read
//   3 the controller files of every restaurant built
//   4 the controller files sent to the central server
// The step number goes up before a step's work, so no step runs twice.

#include "batch/BatchMasters.h"
#include "batch/BatchSettings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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
    // the progress bar back to 0.
    virtual void EndDisplay() = 0;
};

class BatchRun : private BatchSink {
public:
    explicit BatchRun(BatchView& view) : view_(view) {}

    std::uint16_t step = 0;   // the next step; 5 = all done
    bool newProducts = false;
    bool kpVersion = true;
    std::string posFolder;    // Windows form

    // Runs the step `step` names. Returns an exit code when the run must
    // end the program (a master file failed).
    std::optional<int> RunStep();
    // The exit code of a click on the button.
    int ExitCode() const { return newProducts ? 33 : 0; }

    // Deletes the forecasts left in "New Products Found" by the last run.
    void EmptyNewProductsFolder() const;

private:
    void Convert();
    std::optional<int> ReadMasters();
    void Build();
    void Upload();

    // What the build and the upload report: to the view and the history.
    void Status(std::string_view line) override { view_.Status(line); }
    void ClearStatus() override { view_.ClearStatus(); }
    void Progress() override { view_.Progress(); }
    void NewProductsFound() override { view_.NewProductsFound(); }
    void History(std::string_view line) override { history_.Append(line); }

    BatchView& view_;
    HistoryFile history_;
    MasterData master_;
};

// PCPallix.ini, Ignore.txt, KPFormat.txt, BatchHistory.txt and the own INI
// beside the program.
std::filesystem::path ProgramFile(std::string_view name);

}  // namespace pallix::batch
