#include "batch/BatchRun.h"

#include "batch/BatchBuild.h"
#include "batch/BatchWork.h"
#include "batch/BatchUpload.h"
#include "forecast/ConvertToPOS.h"
#include "frame/Settings.h"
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
    if (current == 0 && !Begin()) {
        step = 5;
        ShowMessageBox(ToWide(kAlreadyRunning), u"Batch PC Pallix", MB_OK | MB_ICONERROR);
        return kExitAlreadyRunning;
    }
    try {
        switch (current) {
        case 0: Convert(); break;
        case 1:
            history_.Open(ProgramFile("BatchHistory.txt"));
            for (const std::string& line : early_) history_.Append(line);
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
        ShowErrorBox(ToWide(error.what()));
    }
    return std::nullopt;
}

bool BatchRun::Begin() {
    if (!lock_.Held() && !lock_.Take(ProgramFolder())) return false;
    failures = 0;
    work_ = WorkFolder(ProgramFolder());
    SweepWorkFolder(work_);
    // A settings file a run ended in the middle of writing.
    RemoveStaleTemporaryFiles(ProgramFolder());
    return true;
}

BatchRun::~BatchRun() {
    try {
        WriteConverted();
    } catch (...) {
        // Not written: the exports are converted again by the next run.
    }
}

void BatchRun::WriteConverted() {
    if (converted_.empty()) return;
    StagedWrites writes;
    for (const ConvertToPOS::Converted& c : converted_) StageConverted(writes, c);
    converted_.clear();
    writes.Commit();
}

void BatchRun::Convert() {
    ConvertToPOS converter(ConvertToPOS::Mode::Batch);
    converter.KeepConverted(convertedInMemory);
    converter.ConvertFiles();
    converted_ = converter.TakeConverted();
    const std::string stamp = DateTimeText();
    for (const auto& pair : converter.NotWrittenPairs()) {
        ++failures;
        view_.Status("Could Not Convert " + pair.exportName + " for Rest. No. " + pair.folderName);
        early_.push_back(stamp + " Not converted  " + pair.exportName + " for Rest. No. " + pair.folderName + ": " +
                         pair.reason);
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
        std::error_code ec;
        std::filesystem::remove(sub, ec);  // only when empty
    }
}

std::optional<int> BatchRun::ReadMasters() {
    newProducts = false;
    const BatchSettings settings = ReadBatchSettings(ProgramFile("PCPallix.ini"));
    kpVersion = settings.kpVersion;
    posFolder = settings.posFolder;
    EmptyNewProductsFolder();
    master_ = MasterData{};
    MasterResult result = ReadIgnoreFile(ProgramFile("Ignore.txt"), master_);
    if (result == MasterResult::Ok) result = ReadFormatFile(ProgramFile("KPFormat.txt"), master_);
    if (result != MasterResult::Ok) {
        WriteConverted();
        const MasterFailure failure = FailureOf(result);
        ShowMessageBox(ToWide(failure.text), ToWide(failure.caption), MB_OK | MB_ICONERROR);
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
    StagedWrites writes;
    BuildContext context;
    context.posFolder = FromAnsiWindowsPath(posFolder);
    context.posFolderText = posFolder;
    context.kpVersion = kpVersion;
    DropSpentNotes(work_, context.posFolder);
    context.master = &master_;
    context.sink = this;
    context.writes = &writes;
    context.batchSize = filesPerSync;
    AddConverted(context, std::move(converted_));
    converted_.clear();
    BuildAllRestaurants(context);
    if (context.newProducts) newProducts = true;
    failures += context.notBuilt;
}

void BatchRun::Upload() {
    view_.Status("Sending PCP Files");
    UploadContext context;
    context.posFolder = FromAnsiWindowsPath(posFolder);
    context.login = ReadCentralFtpLogin(ProgramFile("CmdLinePCPallix.ini"), SettingsDefaultsPath());
    context.sink = this;
    context.workFolder = work_;
    const UploadOutcome outcome = UploadAllRestaurants(context);
    history_.Close();
    failures += outcome.notSent;
    if (!outcome.error.empty()) ShowErrorBox(ToWide(outcome.error));
    view_.EndDisplay(failures == 0);
}

}  // namespace pallix::batch
