// Tallyview's entry: the command line sets the mode flags and names the file to open once the
// main window is up.
#include "TFMainForm.h"

#include "tv_data/CommandLine.h"

#include "vcl/Application.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);  // takes Qt's own options out of argv
    TApplication::setApplicationName("Tallyview");
    TApplication::setOrganizationName("Korvanta Corporation");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string file = ParseCommandLine(JoinArguments(arguments));

    StartupFile = file;
    TFMainForm mainForm;
    mainForm.show();
    return application.exec();
}
