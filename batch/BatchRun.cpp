/*
 * Runs one batch conversion as a sequence of steps, one for each RunStep call, and gathers its
 * outcome. Converted forecasts wait in converted_ until Build hands them on, or WriteConverted
 * stores them when the run ends sooner. ReadMasters fills master_ and the settings that Build and
 * Upload use, and Build passes held_ to Upload. Failures found along the way go to the view, the
 * history and the counters, from which ExitCode and EndWords draw the final result.
 */
#include "batch/BatchRun.h"

#include "batch/BatchBuild.h"
#include "batch/BatchWork.h"
#include "batch/BatchUpload.h"
#include "forecast/ConvertToPOS.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Modal.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"

#include <exception>

namespace pallix::batch {

std::filesystem::path ProgramFile(std::string_view name) { return ResolveCase(ProgramFolder() / std::string(name)); }

std::optional<int> BatchRun::RunStep() {
    const std::uint16_t current = step;
    if (current >= 5) return std::nullopt;
    step = static_cast<std::uint16_t>(current + 1);
    if (current == 0) {
        if (const auto refused = Begin()) {
            // A refused run is finished: later calls return at the top without doing anything.
            step = 5;
            ShowMessageBox(ToWide(*refused), u"Batch PC Pallix", MB_OK | MB_ICONERROR);
            return *refused == kAlreadyRunning ? kExitAlreadyRunning : kExitNotAllSent;
        }
    }
    try {
        switch (current) {
        case 0: Convert(); break;
        case 1:
            TellHistory(history_.Open(ProgramFile("BatchHistory.txt")));
            // Taken before the early lines are added, so everything this run writes lies beyond
            // this size. HistoryHolds passes it on with each search.
            historyAtOpen_ = history_.Size();
            for (const std::string& line : early_) History(line);
            early_.clear();
            view_.Status("History File Opened");
            view_.Progress();
            break;
        case 2:
            if (auto code = ReadMasters()) return code;
            break;
        case 3: Build(); break;
        case 4: Upload(); break;
        default: break;
        }
    } catch (const std::exception& error) {
        // An error ends only its own step. The step number has already gone up, so the next call
        // goes on with the step after it.
        ShowErrorBox(ToWide(error.what()));
    }
    return std::nullopt;
}

std::optional<std::string> BatchRun::Begin() {
    std::string why;
    // A lock already held is not taken again. An empty `why` after a failed Take means another run
    // has it; RunStep tells the two refusals apart by the text to choose the exit code.
    if (!lock_.Held() && !lock_.Take(ProgramFolder(), &why))
        return why.empty() ? std::string(kAlreadyRunning) : std::string(kCannotLock) + why;
    failures = 0;
    notDeleted_ = 0;
    work_ = WorkFolder(ProgramFolder());
    // Cleaning up must come after the lock is held, or it could remove files that another run is
    // still using.
    SweepWorkFolder(work_);
    // A settings file a run ended in the middle of writing.
    RemoveStaleTemporaryFiles(ProgramFolder());
    return std::nullopt;
}

void BatchRun::History(std::string_view line) { TellHistory(history_.Append(line)); }

void BatchRun::HistoryDurable(const std::vector<std::string>& lines) { TellHistory(history_.AppendDurable(lines)); }

// A history that cannot be written is told once, when it is found.
void BatchRun::TellHistory(bool written) {
    // The view is told once, but the failure is not forgotten: EndWords and ExitCode ask
    // history_.Failure() themselves.
    if (written || historyTold_ || !history_.IsOpen()) return;
    historyTold_ = true;
    view_.Status("BatchHistory.txt Cannot Be Written: " + history_.Failure());
}

std::string_view BatchRun::EndWords() const {
    // Files that could not be deleted do not change these words. With no failures and one such
    // file the display says all was sent, while ExitCode gives kExitNotAllSent.
    const bool sent = failures == 0;
    if (!history_.Failure().empty()) return sent ? kAllSentNoHistory : kNotAllSentNoHistory;
    return sent ? kAllSent : kNotAllSent;
}

BatchRun::~BatchRun() {
    // An exception leaving a destructor would terminate the program, so it is stopped here. After
    // a build converted_ is empty and nothing is written.
    try {
        WriteConverted();
    } catch (...) {
        // Not written: the exports are converted again by the next run.
    }
}

void BatchRun::WriteConverted() {
    if (converted_.empty()) return;
    // A forecast goes with its "convert" copy or not at all (its exports
    // are then converted again).
    StagedWrites writes(StagedWrites::Groups::AllOrNothing);
    for (const ConvertToPOS::Converted& c : converted_) StageConverted(writes, c);
    // Emptied before the commit, so if Commit throws, the destructor does not stage the same
    // forecasts a second time.
    converted_.clear();
    writes.Commit();
}

void BatchRun::Convert() {
    ConvertToPOS converter(ConvertToPOS::Mode::Batch);
    converter.KeepConverted(convertedInMemory);
    converter.ConvertFiles();
    // Taken over from the converter, which is gone when this method returns; Build needs them two
    // steps later.
    converted_ = converter.TakeConverted();
    const std::string stamp = DateTimeText();
    for (const auto& pair : converter.NotWrittenPairs()) {
        ++failures;
        // An export that names no restaurant is told by its name alone.
        const std::string what =
            pair.exportName + (pair.folderName.empty() ? std::string() : " for Rest. No. " + pair.folderName);
        view_.Status("Could Not Convert " + what);
        // The history opens only in the next step, so the line waits in early_ with the time of
        // the conversion.
        early_.push_back(stamp + " Not converted  " + what + ": " + pair.reason);
    }
    view_.Status("XWC Files Converted");
    view_.Progress();
}

void BatchRun::EmptyNewProductsFolder() const {
    const std::filesystem::path folder = ResolveCase(FromAnsiWindowsPath(posFolder) / std::string(kNewProductsFolder));
    for (const std::string& name : FindFiles(folder, "KitchenPallix*.CSV")) DeleteFile(folder / name);
    // One folder per restaurant; emptied ones go.
    for (const std::string& restaurant : FindFiles(folder, "*", FindWhat::Folders)) {
        const std::filesystem::path sub = folder / restaurant;
        for (const std::string& name : FindFiles(sub, "KitchenPallix*.CSV")) DeleteFile(sub / name);
        // The error code keeps a folder that still holds other files from throwing; it simply
        // stays.
        std::error_code ec;
        std::filesystem::remove(sub, ec);  // only when empty
    }
}

std::optional<int> BatchRun::ReadMasters() {
    newProducts = false;
    const BatchSettings settings = ReadBatchSettings(ProgramFile("PCPallix.ini"));
    kpVersion = settings.kpVersion;
    posFolder = settings.posFolder;
    if (!settings.notWritten.empty()) {
        // Not cleared: the next run finds the flags as PC Pallix left them.
        ++failures;
        view_.Status("PCPallix.ini Cannot Be Written: " + settings.notWritten);
        History(DateTimeText() + " Not written    PCPallix.ini: " + settings.notWritten);
    }
    // Needs posFolder, so the settings must be read first.
    EmptyNewProductsFolder();
    master_ = MasterData{};
    MasterResult result = ReadIgnoreFile(ProgramFile("Ignore.txt"), master_);
    // The format file is read only after a good ignore list, so the result names the first file
    // that failed.
    if (result == MasterResult::Ok) result = ReadFormatFile(ProgramFile("KPFormat.txt"), master_);
    // What cut a master file short is told, whether it stops the run or not.
    const std::string stamp = DateTimeText();
    std::string problems;
    for (const std::string& problem : master_.problems) {
        // Each problem brings its own line break, for the message box of a stopped run. A run that
        // goes on shows and records each one instead.
        problems += "\n" + problem;
        if (result == MasterResult::Ok) {
            view_.Status(problem);
            History(stamp + " Master file    " + problem);
        }
    }
    if (result != MasterResult::Ok) {
        // Build will not run, so the forecasts still in memory are written now with their
        // "convert" copies.
        WriteConverted();
        const MasterFailure failure = FailureOf(result);
        History(stamp + " Stopped        " + std::string(failure.text) +
                (master_.problems.empty() ? std::string() : ": " + master_.problems.back()));
        ShowMessageBox(ToWide(std::string(failure.text) + (problems.empty() ? "" : "\n" + problems)),
                       ToWide(failure.caption), MB_OK | MB_ICONERROR);
        history_.Close();
        return failure.exitCode;
    }
    view_.Status("Getting Master Product Mix");
    view_.Progress();
    return std::nullopt;
}

void BatchRun::Build() {
    view_.Status("Building Product Mixes");
    view_.Progress();
    StagedWrites writes(StagedWrites::Groups::AllOrNothing);
    // The context points to master_, this object and `writes`, which all outlive it: `writes` is
    // declared first and so destroyed last.
    BuildContext context;
    context.posFolder = FromAnsiWindowsPath(posFolder);
    context.posFolderText = posFolder;
    context.kpVersion = kpVersion;
    DropSpentNotes(work_, context.posFolder);
    context.master = &master_;
    context.sink = this;
    context.writes = &writes;
    context.batchSize = filesPerSync;
    context.workFolder = work_;
    AddConverted(context, std::move(converted_));
    // A moved-from vector has no promised content. Clearing it makes sure the destructor finds
    // nothing to write.
    converted_.clear();
    BuildAllRestaurants(context);
    held_ = std::move(context.held);
    if (context.newProducts) newProducts = true;
    failures += context.notBuilt;
    notDeleted_ += context.notDeleted;
    // Counts as unsent until Upload has run: if 6 files are built and the window is then closed,
    // ExitCode gives kExitNotAllSent.
    notUploaded_ += context.built;
}

void BatchRun::Upload() {
    view_.Status("Sending PCP Files");
    UploadContext context;
    context.posFolder = FromAnsiWindowsPath(posFolder);
    context.login = ReadCentralFtpLogin(ProgramFile("CmdLinePCPallix.ini"), SettingsDefaultsPath());
    context.sink = this;
    context.workFolder = work_;
    context.held = held_;
    const UploadOutcome outcome = UploadAllRestaurants(context);
    history_.Close();
    // Reached only when the upload returns. From here its own counts of files not sent or not
    // cleared stand in `failures`; if it throws, the built files still count as unsent.
    notUploaded_ = 0;
    failures += outcome.notSent + outcome.notCleared;
    notDeleted_ += outcome.notDeleted;
    if (!outcome.error.empty()) ShowErrorBox(Utf8ToWide(outcome.error));
    // Comes last, so that the words include the failures just added.
    view_.EndDisplay(EndWords());
}

}  // namespace pallix::batch
