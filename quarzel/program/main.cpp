// quarzel: the 3D benchmark. Usage: quarzel [switches] [project.qzp]
//
// A project named on the command line is made absolute first; then the program works from its
// own folder, where its data, plug-ins and help live.

#include "quarzel_data_crc.h"

#include "afx/QuitSignals.h"
#include "afx_widgets/QtMessageBoxService.h"
#include "quarzel/UnbuiltTest.h"
#include "quarzel_demo/DemoProgram.h"
#include "quarzel_tests/GameTestFactories.h"
#include "quarzel_tests/RasterTestFactories.h"
#include "quarzel_ui/ProgramWindows.h"

#include <QApplication>
#include <QIcon>

#include <SDL_hints.h>

#include <filesystem>

int main(int argc, char** argv)
{
    // The program ends on SIGINT and SIGTERM through its own loop, not through SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(":/quarzel/icon128.png"));
    AfxQuitOnSignals();
    QtMessageBoxService messageBoxes;
    setMessageBoxService(&messageBoxes);
    installRasterTestFactories();
    installGameTestFactories();
    installUnbuiltTestFactories();
    installDemo();

    // Switches (arguments beginning with "-") name no project; the first other argument does.
    std::string projectFile;
    const QStringList arguments = application.arguments();
    for (qsizetype i = 1; i < arguments.size() && projectFile.empty(); ++i)
        if (!arguments.at(i).startsWith('-'))
            projectFile = std::filesystem::absolute(arguments.at(i).toStdString()).string();

    CQuarzelProgram* program = nullptr;
    CQuarzelProgram app(programWindows(program));
    program = &app;
    app.archiveCrc = QZ_ARCHIVE_CRC;
    app.musicCrc = QZ_MUSIC_CRC;
    app.setCommandLineFile(projectFile);
    std::filesystem::current_path(app.getExeFolder());
    return app.Run();
}
