/*
 * Lets the user edit the proxy settings held in a TRegIniFile. The constructor reads them into the
 * fields, and OkClick checks and writes them back; Cancel closes without writing. The settings
 * object is kept by reference, so it must outlive the dialog.
 */
#include "TFproxy.h"

#include "CommonServices.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFproxy::TFproxy(QWidget* owner, TRegIniFile& settings) : QDialog(owner), m_settings(settings)
{
    setWindowTitle("Proxy settings");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("If your connection to Internet is thru a firewall, you may need to use proxy agent to "
                            "submit results.",
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    cbproxy = new QCheckBox("Proxy in &use", this);
    layout->addWidget(cbproxy);
    m_panel = new QWidget(this);
    auto* form = new QFormLayout(m_panel);
    eproxyname = new QLineEdit(m_panel);
    eproxyport = new QLineEdit(m_panel);
    form->addRow("Proxy name or IP &address:", eproxyname);
    form->addRow("&Port:", eproxyport);
    layout->addWidget(m_panel);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("&Ok", this);
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFproxy::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbproxy, &QCheckBox::toggled, this, &TFproxy::cbproxyClick);

    const ProxySettings proxy = ReadProxySettings(m_settings);
    eproxyname->setText(proxy.name);
    eproxyport->setText(QString::number(proxy.port));
    cbproxy->setChecked(proxy.inUse);
    // Needed because toggled is not emitted when setChecked leaves the box as it was: with the
    // proxy not in use, the panel would otherwise stay enabled.
    cbproxyClick();
}

void TFproxy::cbproxyClick()
{
    // A disabled edit greys its text itself.
    m_panel->setEnabled(cbproxy->isChecked());
}

void TFproxy::OkClick()
{
    ProxySettings proxy;
    proxy.name = eproxyname->text().trimmed();
    bool numeric = false;
    const int port = eproxyport->text().trimmed().toInt(&numeric);
    // Accepts 1 to 65535, so "3128" is kept, while "0", "70000", "abc" and an empty field all
    // become 8080 without a message.
    proxy.port = numeric && port > 0 && port < 65536 ? port : 8080;
    // Name and port are stored even when the box is unticked, so they are there when the proxy is
    // switched on again.
    proxy.inUse = cbproxy->isChecked();
    WriteProxySettings(m_settings, proxy);
    accept();
}
