/*
 * Builds the environment for a started program from the test's own: QT_QPA_PLATFORM is dropped so
 * that an offscreen setting isn't inherited, and three XDG folders are made below `home`, which
 * must outlive the program.
 */
#include "EndToEnd.h"

#include "TallyviewFixtures.h"

#include <filesystem>

QProcessEnvironment DisplayEnvironment(const TempFolder& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        std::filesystem::create_directories(home / variable);
        std::filesystem::permissions(home / variable, std::filesystem::perms::owner_all);
        environment.insert(variable, QString::fromStdString(home / variable));
    }
    return environment;
}
