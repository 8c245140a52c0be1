#pragma once
// The installation password check lives below the forms, shared by the
// main program and the monitor.
#include "ui/InstallationPassword.h"
