#pragma once
// The command line: one file name and the options DEBUG, SUBMIT and HWUPGRADE (after '-' or
// '/', any case). The options only ever set the process's mode flags.

#include <string>
#include <vector>

// Process-wide state of the start-up.
extern std::string StartupFile;
extern bool DebugMode;    // a second instance runs by itself
extern bool SubmitMode;   // the next project opened goes to a submission dialog
extern bool UpgradeMode;  // that dialog is Hardware Upgrade rather than Peerscope

// 1-based position of the blank that ends the text's first token (a quoted part may hold
// blanks); 0 when there is none.
int NextCommandToken(const std::string& text);

// Sets the mode flags of the options it finds and returns the first token that is no option,
// without its quotes; empty when there is none. Behind each token only the next 255
// characters are parsed further. A token beginning with '/' is an option only when it names
// one of the three; otherwise it is an absolute path. Empty tokens are skipped.
std::string ParseCommandLine(const std::string& text);

// The program's arguments as one command line: joined by blanks, an argument holding a blank
// enclosed in double quotes.
std::string JoinArguments(const std::vector<std::string>& arguments);
