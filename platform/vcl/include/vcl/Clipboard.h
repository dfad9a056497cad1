#pragma once
// The system clipboard as plain text.

#include <QString>

class QImage;

QString ClipboardText();
void SetClipboardText(const QString& text);
void ClearClipboard();
// A picture (the charts' Copy): a bitmap, the format every program here can paste.
void SetClipboardImage(const QImage& image);
