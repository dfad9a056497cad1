// quarzel: the 3D benchmark. Usage: quarzel [project.qzp]
//
// A project named on the command line is made absolute first; then the program works from its
// own folder, where its data, plug-ins and help live.

#include "quarzel_data_crc.h"

#include "afx/QuitSignals.h"
#include "afx_widgets/QtMessageBoxService.h"
#include "afx_widgets/CDocTemplate.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel/UnbuiltTest.h"
#include "quarzel_ui/CAboutDlg.h"
#include "quarzel_ui/CChildFrame.h"
#include "quarzel_ui/CQuarzelView.h"
#include "quarzel_ui/OpeningScreen.h"
#include "quarzel_ui/OverallScore.h"
#include "quarzel_windows/CMainFrame.h"
#include "quarzel_windows/CQuarzelProgram.h"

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
    installUnbuiltTestFactories();

    std::string projectFile;
    const QStringList arguments = application.arguments();
    if (arguments.size() > 1)
        projectFile = std::filesystem::absolute(arguments.at(1).toStdString()).string();

    CQuarzelProgram* program = nullptr;
    ProgramUi ui;
    ui.newView = [&program](CDocument& document) -> CFormView* {
        return new CQuarzelView(static_cast<CQuarzelDoc&>(document), program->mainFrame());
    };
    ui.newChildFrame = [](CFormView* view) -> QMdiSubWindow* { return new CChildFrame(view); };
    ui.openingScreen = [&program] {
        OpeningScreen screen(*program, !program->docTemplate()->recentFiles().entries().empty());
        return screen.DoModal();
    };
    ui.aboutBox = [&program] {
        CAboutDlg about(program->mainFrame());
        about.DoModal();
    };
    ui.overallScore = [&program](CQuarzelDoc& document) {
        OverallScore score(document, [&program, &document] { program->docTemplate()->DoSave(document, true); });
        score.DoModal();
    };

    CQuarzelProgram app(ui);
    program = &app;
    app.archiveCrc = QZ_ARCHIVE_CRC;
    app.setCommandLineFile(projectFile);
    std::filesystem::current_path(app.getExeFolder());
    return app.Run();
}
