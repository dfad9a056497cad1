#pragma once
// Starting a run. The project window's Benchmark and Demo commands and the batch engine all
// start a run in the same order: run parameters, display-window focus, display active, CPU
// optimisation, display mode, no current element, run state, cursor hidden.

#include "quarzel/QuarzelApp.h"

#include <functional>

// The run parameters from the document's template, driver and z-buffer format.
void setRunParameters(CQuarzelApp& app, CQuarzelDoc& document);

// The last step of every run start: no current element, the run state, the cursor hidden. An
// abort asked for before the run began (an Esc during the end of the last run) is dropped, so
// it cannot end this run at its first step.
void enterRunState(CQuarzelApp& app, CQuarzelDoc& document, CQuarzelApp::RunState state);

// Starts a benchmark or the demo on the active document. A failure to switch the driver or
// the display mode is reported (the desktop restored) and gives false with the state idle.
bool startRun(CQuarzelApp& app, CQuarzelApp::RunState state);

// Runs work inside the run's exception guard: an exception of the display device or of the
// runtime is reported the way its kind asks for (each report restores the desktop). False when
// something was reported.
bool runWithReports(CQuarzelApp& app, const std::function<void()>& work);

// An information box (caption "Quarzel Information") with string `id`.
void showRunInformation(unsigned id);
