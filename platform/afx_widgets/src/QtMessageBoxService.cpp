/*
 * Shows a Windows-style message box with Qt: the style word is split into an icon and a button
 * set, the box runs modally, and the clicked button is turned back into a Windows result code.
 */
#include "afx_widgets/QtMessageBoxService.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QAbstractButton>
#include <QWidget>

namespace {

// Ctrl+C copies the box as the system's message boxes do: caption, text and buttons between
// rules.
class CopyableMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Other keys must reach the base class, or Enter and Escape would stop working.
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        const QString rule = QStringLiteral("---------------------------\n");
        QString buttons;
        // The ampersand marks a button's shortcut and is not part of what the user sees: "&Yes" is
        // copied as "Yes".
        for (QAbstractButton* button : this->buttons())
            buttons += button->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
        QApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule + text() + QLatin1Char('\n') +
                                           rule + buttons + QLatin1Char('\n') + rule);
    }
};

}  // namespace

int QtMessageBoxService::show(const void* owner, const char* text, const char* caption, UINT style)
{
    // The cast back from void* is valid only if the pointer passed in was a QWidget pointer.
    // Without an owner the active window becomes the parent.
    QWidget* parent = owner ? static_cast<QWidget*>(const_cast<void*>(owner)) : QApplication::activeWindow();
    CopyableMessageBox box(parent);
    box.setWindowTitle(QString::fromUtf8(caption));
    box.setText(QString::fromUtf8(text));
    // Bits 4 to 7 choose the icon and bits 0 to 3 the buttons; MB_YESNO | MB_ICONQUESTION sets one
    // value in each.
    switch (style & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (style & 0xF) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    // Button sets not listed above get a lone Ok.
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Closing a box whose only button is Ok also counts as Ok.
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}
