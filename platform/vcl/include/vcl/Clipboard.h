#pragma once
// The system clipboard as plain text.

#include <QString>

QString ClipboardText();
void SetClipboardText(const QString& text);
void ClearClipboard();
