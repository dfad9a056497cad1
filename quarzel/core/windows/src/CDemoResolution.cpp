/*
 * Builds a dialog with one message and three buttons, each of which closes it with its own result
 * code.
 */
#include "quarzel_windows/CDemoResolution.h"

#include "afx/MessageBox.h"
#include "quarzel/QuarzelApp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDemoResolution::CDemoResolution(QWidget* parent) : CDialog(parent)
{
    setObjectName("CDemoResolution");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("The demo runs best at 640x480. Your project uses a higher resolution.", this));
    auto* buttons = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
    } choices[] = {{IDOK, "&Use 640x480 Resolution"}, {kUseSelected, "Use &Selected Resolution"}, {IDCANCEL, "&Cancel"}};
    for (const auto& choice : choices) {
        auto* button = new QPushButton(choice.text, this);
        button->setObjectName(QString("button%1").arg(choice.id));
        // The lambda runs on a later click, when choice and the choices array are gone, so it
        // captures a copy of the id.
        const int id = choice.id;
        connect(button, &QPushButton::clicked, this, [this, id] { EndDialog(id); });
        buttons->addWidget(button);
        // Enter then picks 640x480, the resolution the message recommends.
        if (id == IDOK)
            button->setDefault(true);
    }
    layout->addLayout(buttons);
}

BOOL CDemoResolution::OnInitDialog()
{
    // Text 128 is the program title, "Quarzel 99 Vela".
    setWindowTitle(CQuarzelApp::loadString(128));
    return TRUE;
}
