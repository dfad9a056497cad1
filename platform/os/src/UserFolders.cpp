/*
 * Picks the user's documents folder, or the home folder when the platform names none or it isn't
 * an existing directory.
 */
#include "os/UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

std::string userDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents).toStdString();
    return QDir::homePath().toStdString();
}
