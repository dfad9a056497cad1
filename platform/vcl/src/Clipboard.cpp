/*
 * Passes text and images to and from the system clipboard through Qt, so it needs an existing
 * QGuiApplication.
 */
#include "vcl/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

QString ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void SetClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void ClearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

void SetClipboardImage(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}
