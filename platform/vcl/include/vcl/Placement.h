#pragma once
// A window's placement kept under a name in the settings' "Windows" section:
// "left,top,width,height," then the state (0 normal, 1 maximised, 2 minimised, 9 other) and,
// when there is one, "," and the window's extra text (the main window keeps its tree width).

#include "vcl/RegIniFile.h"

#include <QString>

class QWidget;

void StoreWindowPlacement(TRegIniFile& settings, const QWidget& window, const QString& name, const QString& extra);
// Applies a stored placement of at least five numbers and gives its extra text (empty when
// none); a missing or shorter value changes nothing.
QString RestoreWindowPlacement(const TRegIniFile& settings, QWidget& window, const QString& name);
