#pragma once
// Starting another program: always a program path and an argument vector, never a command line
// for a shell. Replaceable, so tests see what would have been started.

#include <string>
#include <vector>

class ProcessLauncher {
public:
    virtual ~ProcessLauncher();
    // Starts the program detached (the caller waits for nothing); false when it could not start.
    virtual bool start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// Installs the launcher (none: the system's); returns the one before. Not owned.
ProcessLauncher* setProcessLauncher(ProcessLauncher* launcher);

bool AfxStartProcess(const std::string& program, const std::vector<std::string>& arguments);
