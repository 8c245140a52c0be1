#pragma once
// The settings file at start, as the Names and Mix page's create handler
// loads it: into the main window's settings and the forecast model.

namespace pallix {

// Loads PCPallix.ini (writing its defaults first when it is missing). A
// file that is missing and cannot be created is reported in the program's
// box ("Can't find PCPallix.ini file"); the values in memory then serve. A
// failed write of an existing file throws SettingsWriteError.
void LoadProgramSettings();

}  // namespace pallix
