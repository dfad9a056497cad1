/*
 * Starts programs through the installed launcher, or detached through QProcess when none is
 * installed.
 */
#include "os/ProcessLauncher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

ProcessLauncher* g_launcher = nullptr;

}  // namespace

ProcessLauncher::~ProcessLauncher() = default;

ProcessLauncher* setProcessLauncher(ProcessLauncher* launcher)
{
    // Returned so that a caller can put the earlier launcher back.
    ProcessLauncher* before = g_launcher;
    g_launcher = launcher;
    return before;
}

bool AfxStartProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    if (g_launcher)
        return g_launcher->start(program, arguments);
    // Each argument stays its own list entry, so blanks need no quoting.
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}
