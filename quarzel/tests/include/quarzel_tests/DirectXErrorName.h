#pragma once
// Texts of DirectDraw and Direct3D result codes for the log. The table holds the codes the
// polygon test can meet, each under its name with the blanks and spellings the log has always
// shown; any other code reads "unknown errorcode".

#include "dx6/Results.h"

// The code's text in one buffer shared by every call (valid until the next call).
const char* directXErrorName(HRESULT code);
