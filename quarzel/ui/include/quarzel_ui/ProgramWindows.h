#pragma once
// The project window and the dialogs as the program's start-up and runs open them.

#include "quarzel_windows/CQuarzelProgram.h"

// The windows of the user interface for that program; `program` must be set before start-up.
ProgramUi programWindows(CQuarzelProgram*& program);
