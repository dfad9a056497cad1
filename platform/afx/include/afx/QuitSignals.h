#pragma once
// SIGINT and SIGTERM end the program the orderly way: they post the quit request to the
// application's message loop, so ExitInstance still runs and cleans up. Needs the Qt
// application object; call once.

void AfxQuitOnSignals();
