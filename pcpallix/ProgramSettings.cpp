#include "pcpallix/ProgramSettings.h"

#include "forecast/ForecastModel.h"
#include "core/Settings.h"
#include "pcpallix/TForm7.h"

namespace pallix {

void LoadProgramSettings() {
    DataHubSettings hub;
    const LoadResult result = LoadSettings(SettingsFilePath(), hub);
    ForecastModel& model = Forecast();
    model.SetWorkingDirectory(hub.workingDirectory);
    model.SetWindowsSystemDirectory(hub.windowsSystemDirectory);
    model.SetWindowsDirectoryPath(hub.windowsDirectory);
    model.SetPosFileDirectory(hub.posFileDirectory);
    model.SetPosFilePurge(hub.posFilePurge);
    model.SetCorporateInstallation(hub.corporateInstallation);
    // Without the file the language is English: so is the box's button.
    if (!result.fileFound) MsgBoxOK(nullptr, u"Can't find PCPallix.ini file", u"Please call QMK for support");
}

}  // namespace pallix
