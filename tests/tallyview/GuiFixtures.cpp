#include "GuiFixtures.h"

#include "TallyviewFixtures.h"

#include "vcl/Application.h"

#include <cstdlib>
#include <filesystem>

void StartTestApplication()
{
    static TempFolder home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        std::filesystem::create_directories(home / variable);
        std::filesystem::permissions(home / variable, std::filesystem::perms::owner_all);
        setenv(variable, (home / variable).c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "tallyview_gui_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new TApplication(argc, argv);
}
