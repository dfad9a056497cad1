#pragma once
// The program's string table; CQuarzelApp::loadString hands its texts out.

// The text of string `id`; none for an id the table does not hold.
const char* stringTableText(unsigned id);
