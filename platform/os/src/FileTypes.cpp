/*
 * Writes the per-user files that tell the desktop about a file type and the program that opens it:
 * a MIME definition and a desktop entry. The two functions are independent of each other. Both put
 * their file under the generic data folder and return false when it is already there as well as
 * when writing fails.
 */
#include "os/FileTypes.h"

#include "yr_core/R_System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>

bool registerUserMimeType(const std::string& mimeType, const std::string& comment, const std::string& extension)
{
    const QString glob = "*" + QString::fromStdString(extension);
    // Matching by extension looks at the name alone, so the made-up "file.qzt" need not exist. An
    // extension the system does not know gives the default type.
    const QMimeType known = QMimeDatabase().mimeTypeForFile("file" + QString::fromStdString(extension),
                                                            QMimeDatabase::MatchExtension);
    if (!known.isDefault())
        return false;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/mime/packages";
    // application/x-qzt becomes application-x-qzt.xml, as the slash would name a subfolder.
    const QString path = folder + "/" + QString::fromStdString(mimeType).replace('/', '-') + ".xml";
    if (QFile::exists(path) || !QDir().mkpath(folder))
        return false;
    QFile file(path);
    // NewOnly refuses a file that appeared since the check above, so it is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Sys->verbose("Cannot write %s\n", path.toUtf8().constData());
        return false;
    }
    const QString xml = QString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"%1\">\n"
        "    <comment>%2</comment>\n"
        "    <glob pattern=\"%3\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n")
        .arg(QString::fromStdString(mimeType).toHtmlEscaped(), QString::fromStdString(comment).toHtmlEscaped(), glob);
    return file.write(xml.toUtf8()) > 0;
}

bool registerUserDesktopEntry(const std::string& name, const std::string& title, const std::string& program,
                              const std::string& mimeTypes)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = data + "/applications";
    const QString path = folder + "/" + QString::fromStdString(name) + ".desktop";
    if (data.isEmpty() || QFileInfo::exists(path) || !QDir().mkpath(folder))
        return false;
    // The program path is quoted as desktop entries quote arguments.
    QString exec = QString::fromStdString(program);
    // Backslashes are doubled first; done later, that would also double the ones added before the
    // other characters.
    exec.replace("\\", "\\\\").replace("\"", "\\\"").replace("`", "\\`").replace("$", "\\$");
    const QString entry = QString(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=%1\n"
        "Exec=\"%2\" %f\n"
        "MimeType=%3\n"
        "NoDisplay=true\n")
        .arg(QString::fromStdString(title), exec, QString::fromStdString(mimeTypes));
    // QSaveFile writes to a temporary file and commit puts it in place, so a failed write leaves
    // no half entry that would block later calls.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit()) {
        Sys->verbose("Could not write %s\n", path.toUtf8().constData());
        return false;
    }
    return true;
}
