#include "os/FileTypes.h"

#include "yr_core/R_System.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>

bool registerUserMimeType(const std::string& mimeType, const std::string& comment, const std::string& extension)
{
    const QString glob = "*" + QString::fromStdString(extension);
    const QMimeType known = QMimeDatabase().mimeTypeForFile("file" + QString::fromStdString(extension),
                                                            QMimeDatabase::MatchExtension);
    if (!known.isDefault())
        return false;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/mime/packages";
    const QString path = folder + "/" + QString::fromStdString(mimeType).replace('/', '-') + ".xml";
    if (QFile::exists(path) || !QDir().mkpath(folder))
        return false;
    QFile file(path);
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
