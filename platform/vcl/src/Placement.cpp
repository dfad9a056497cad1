/*
 * Stores a window's left, top, width, height and state as one comma-separated text and applies it
 * again later. Further text of the caller's can travel behind the five numbers.
 */
#include "vcl/Placement.h"

#include <QWidget>

void StoreWindowPlacement(TRegIniFile& settings, const QWidget& window, const QString& name, const QString& extra)
{
    // A maximized or minimized window stores its normal rectangle, not its current one.
    const QRect r = window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    const int state = window.isMaximized() ? 1 : window.isMinimized() ? 2 : window.isFullScreen() ? 9 : 0;
    QString text = QString("%1,%2,%3,%4,%5").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height()).arg(state);
    if (!extra.isEmpty())
        text += "," + extra;
    settings.WriteString("Windows", name, text);
}

QString RestoreWindowPlacement(const TRegIniFile& settings, QWidget& window, const QString& name)
{
    const QString text = settings.ReadString("Windows", name, QString());
    const QStringList fields = text.split(',');
    if (fields.size() < 5)
        return {};
    int numbers[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        numbers[i] = fields[i].trimmed().toInt(&ok);
        // One bad number rejects the whole entry before the window is touched.
        if (!ok)
            return {};
    }
    // The extra text may contain commas itself, so the remaining fields are joined again.
    const QString extra = fields.size() > 5 ? fields.mid(5).join(',').left(1024) : QString();
    switch (numbers[4]) {
    case 0:
        if (numbers[2] > 0 && numbers[3] > 0) {
            window.showNormal();
            window.setGeometry(numbers[0], numbers[1], numbers[2], numbers[3]);
        }
        break;
    case 1: window.setWindowState(Qt::WindowMaximized); break;
    case 2: window.setWindowState(Qt::WindowMinimized); break;
    // A stored full screen state, 9, ends here and leaves the window as it is.
    default: break;
    }
    return extra;
}
