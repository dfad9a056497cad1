/*
 * Takes the sender's details, builds the upload body and turns the outcome of the post into
 * messages and a submitted mark on the project. BSendClick writes the body and starts the post;
 * the callbacks set in the constructor then lead to HTTPSuccess, HTTPFailure or NoConnection, and
 * these three end the busy state. g_current holds the active dialog, while one built beside it, or
 * one without a temporary folder, is marked m_released and gives up in exec. The settings fill the
 * fields at the start and are written back in done.
 */
#include "TFBasicSubmit.h"

#include "CommonServices.h"
#include "TAdvHTTP.h"
#include "TFSendDetails.h"
#include "TFproxy.h"

#include "tv_data/CProject.h"
#include "tv_data/CommandLine.h"
#include "tv_data/FileNames.h"
#include "tv_data/LoadSave.h"
#include "tv_data/MainFormSite.h"
#include "tv_data/Submission.h"

#include "os/ShellOpen.h"

#include "yr_core/R_Exception.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>

namespace {
// Set by the first dialog's constructor and cleared by that same dialog's destructor, so a second
// dialog that comes and goes leaves it alone.
TFBasicSubmit* g_current = nullptr;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps markup in a shown string, such as a server's reason phrase in the status
    // line, from being rendered as HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
}

TFBasicSubmit* CurrentSubmission()
{
    return g_current;
}

TFBasicSubmit::TFBasicSubmit(QWidget* owner, CProject* project)
    : QDialog(owner), m_settings("Tallyview"), m_project(project), m_http(new TAdvHTTP(this))
{
    setWindowTitle("Result Submission");
    auto* layout = new QVBoxLayout(this);
    m_top = new QVBoxLayout;
    layout->addLayout(m_top);
    auto* group = new QGroupBox("Additional Information", this);
    auto* form = new QFormLayout(group);
    EName = new QLineEdit(group);
    EEmail = new QLineEdit(group);
    for (QLineEdit* edit : {EName, EEmail})
        edit->setMaxLength(255);
    form->addRow("&Name:", EName);
    form->addRow("&Email address:", EEmail);
    form->addRow(plainLabel("By including your name and e-mail address you can keep track of the results you've "
                            "sent to Quarzel database.",
                            group));
    CbJoin = new QCheckBox("I &want to join the Quarzel mailing list", group);
    form->addRow(CbJoin);
    form->addRow(plainLabel("Join Quarzel mailing list to firsthand information about 3D from Korvanta.", group));
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    BSend = new QPushButton("C&onnect", this);
    BSend->setDefault(true);
    auto* BCancel = new QPushButton("&Close", this);
    auto* Bproxy = new QPushButton("&Proxy", this);
    auto* BDetails = new QPushButton("Show &Details", this);
    auto* BHelp = new QPushButton("&Help", this);
    for (QPushButton* button : {BSend, BCancel, Bproxy, BDetails, BHelp})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    m_animate = new QProgressBar(this);
    // An empty range makes Qt show a moving bar without a percentage, as the progress of the
    // upload is not measured.
    m_animate->setRange(0, 0);
    m_animate->setMaximumHeight(10);
    m_animate->setTextVisible(false);
    m_animate->hide();
    layout->addWidget(m_animate);
    m_status = plainLabel(QString(), this);
    m_status->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_status);

    connect(BSend, &QPushButton::clicked, this, &TFBasicSubmit::BSendClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Bproxy, &QPushButton::clicked, this, &TFBasicSubmit::BproxyClick);
    connect(BDetails, &QPushButton::clicked, this, &TFBasicSubmit::BDetailsClick);
    connect(BHelp, &QPushButton::clicked, this, &TFBasicSubmit::BHelpClick);

    // The second dialog has its widgets but no settings and no callbacks. m_released also keeps
    // done from overwriting the stored name and address with these empty fields.
    if (g_current) {
        m_released = true;
        return;
    }
    g_current = this;
    QString email;
    QString name;
    ReadSubmitterSettings(m_settings, email, name);
    EEmail->setText(email);
    EName->setText(name);
    if (!m_folder.isValid()) {
        ShowMessageFmt("Error getting windows temporary directory. ( %d )", errno);
        m_released = true;
    }
    m_http->HeaderFile = m_folder.filePath("head.txt");
    const QLocale locale;
    // A locale without a territory, such as the C locale, leaves Country empty.
    if (locale.territory() != QLocale::AnyTerritory)
        Country = QLocale::territoryToString(locale.territory());

    // OnHostResolved and OnConnect come from the same socket signal, in that order. At the end of
    // a post OnStatus shows the HTTP status first and the outcome handler then replaces it with
    // its own text.
    m_http->OnConnect = [this] { SetStatus("Connecting.."); };
    m_http->OnConnectionFailed = [this] { NoConnection("Connection failed."); };
    m_http->OnStatus = [this] { SetStatus(m_http->Status); };
    m_http->OnInvalidHost = [this] { NoConnection("Host name could not be resolved."); };
    m_http->OnHostResolved = [this] { m_animate->hide(); };
    m_http->OnFailure = [this] { HTTPFailure(); };
    m_http->OnSuccess = [this] { HTTPSuccess(); };

    if (m_project && m_project->submitted)
        ShowMessage("This project has been submitted before.");
}

TFBasicSubmit::~TFBasicSubmit()
{
    if (g_current == this)
        g_current = nullptr;
    // Stops a running post while the members still exist. As a child object m_http is deleted
    // later, in the base class destructor, and its callbacks capture this.
    m_http->Abort();
}

void TFBasicSubmit::AddExplanation(const QStringList& lines)
{
    auto* Mtext = new QPlainTextEdit(this);
    Mtext->setReadOnly(true);
    Mtext->setPlainText(lines.join('\n'));
    Mtext->setMaximumHeight(110);
    m_top->addWidget(Mtext);
    m_top->addWidget(plainLabel("To see the data you are about to submit, click on the Show Details button.", this));
    const QString pages = ResultsPages();
    // The href is a mere placeholder: the label does not open links itself, and Label4Click asks
    // for the address again. The address is escaped because it comes from the settings and the
    // label is rich text.
    auto* Label4 = new QLabel("<a href=\"results\">" + pages.toHtmlEscaped() + "</a>", this);
    Label4->setTextFormat(Qt::RichText);
    Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(Label4, &QLabel::linkActivated, this, [this] { Label4Click(); });
    m_top->addWidget(Label4);
}

int TFBasicSubmit::exec()
{
    // A released dialog gives up without a word, because the reason was either told in the
    // constructor or is the other dialog on the screen.
    if (m_released)
        return Rejected;
    if (!m_project) {
        ShowMessage("Invalid project - submission cancelled.");
        return Rejected;
    }
    return QDialog::exec();
}

// Accept, reject and closing the window all pass through here, so the name and address are stored
// even when nothing was sent.
void TFBasicSubmit::done(int result)
{
    if (!m_released)
        WriteSubmitterSettings(m_settings, EEmail->text(), EName->text());
    QDialog::done(result);
}

void TFBasicSubmit::SetStatus(const QString& text)
{
    m_status->setText(text);
}

QString TFBasicSubmit::StatusText() const
{
    return m_status->text();
}

void TFBasicSubmit::SetBusy(bool busy)
{
    // The early return matters after a successful upload: HTTPSuccess disables the button once the
    // busy state is over, and a repeated call with false must not enable it again.
    if (busy == m_busy)
        return;
    m_busy = busy;
    BSend->setEnabled(!busy);
    m_animate->setVisible(busy);
}

// The service address is read from the settings at each call, so a change there holds for the next
// post without a new dialog.
QString TFBasicSubmit::UploadAddress() const
{
    return ReadResultsService(m_settings) + "/cgi-bin/receive_upload.cgi";
}

QString TFBasicSubmit::ResultsPages() const
{
    return ReadResultsService(m_settings) + "/results";
}

// Builds the body in three steps on one path: the opening part, the project written by
// SaveProjectFile, then the remaining form fields appended. A failed step returns false, and
// BSendClick then posts nothing.
bool TFBasicSubmit::WriteBody(const QString& path)
{
    QFile opening(path);
    if (!opening.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMessageFmt("Unable to open submission file : %s", path.toUtf8().constData());
        return false;
    }
    const std::string head = SubmissionOpening();
    const bool written = opening.write(head.data(), static_cast<qint64>(head.size())) == static_cast<qint64>(head.size());
    // The file is closed, and so flushed, before SaveProjectFile works on the same path; otherwise
    // buffered bytes could land after the project's data.
    opening.close();
    bool appended = false;
    try {
        // A short write of the opening skips the save, and a thrown R_Exception counts as a failed
        // save, so these cases share one message.
        appended = written && SaveProjectFile(*m_project, path.toStdString(), true);
    } catch (R_Exception*) {
        appended = false;
    }
    if (!appended) {
        ShowMessageFmt("Unable to save project to submission file : %s", path.toUtf8().constData());
        return false;
    }
    QFile fields(path);
    if (!fields.open(QIODevice::WriteOnly | QIODevice::Append)) {
        ShowMessageFmt("Unable to re-open submission file : %s", path.toUtf8().constData());
        return false;
    }
    const std::string text = SubmissionFields({{"email", EEmail->text().toStdString()},
                                               {"join", CbJoin->isChecked() ? "1" : "0"},
                                               {"name", EName->text().toStdString()},
                                               {"querysource", QuerySource.toStdString()},
                                               {"country", Country.toStdString()},
                                               {"", "Upload"}});
    return fields.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

void TFBasicSubmit::BSendClick()
{
    if (m_busy || !m_project)
        return;
    SetBusy(true);
    // Read at each click, so a change made in the proxy dialog applies to the next attempt. An
    // unused proxy is passed as an empty name, which TAdvHTTP takes as no proxy.
    const ProxySettings proxy = ReadProxySettings(m_settings);
    m_http->Proxy = proxy.inUse ? proxy.name : QString();
    m_http->ProxyPort = proxy.inUse ? proxy.port : 0;
    m_http->FromAddress = EEmail->text();
    // The multipart format needs the boundary named in the header to be the one that separates the
    // parts inside the body.
    m_http->Boundary = kSubmitBoundary;
    const QString body = m_folder.filePath("submit.tmp");
    if (!WriteBody(body)) {
        SetBusy(false);
        return;
    }
    // When Post returns false no callback will follow, so the busy state has to end here. The
    // status line keeps the text it had.
    if (!m_http->Post(QUrl(UploadAddress()), body))
        NoConnection(StatusText());
}

// No server was reached: a box says so, and Connect can be pressed again.
void TFBasicSubmit::NoConnection(const QString& status)
{
    SetStatus(status);
    SetBusy(false);
    ShowMessage("Submission failed - could not establish connection.\nPlease check that you are connected to "
                "the internet.");
}

// Reached for time-outs, oversized replies and network errors without a handler of their own.
// SetStatus changes just the label, so m_http->Status still holds the reason for the message.
void TFBasicSubmit::HTTPFailure()
{
    SetStatus("Failure");
    ShowMessageFmt("Could not establish connection.\n\nThe service is not yet available.\n\nServer returned:%s",
                   m_http->Status.toUtf8().constData());
    SetBusy(false);
}

void TFBasicSubmit::HTTPSuccess()
{
    SetStatus("Success.");
    const std::string body = m_http->Body.toStdString();
    const SubmissionReply reply = ScanReply(m_http->StatusCode, body);
    if (reply.successful)
        m_project->SetSubmitted(true);
    // Says that the service answered, whether or not it took the upload; the submitted mark on the
    // project is set for a successful reply alone.
    m_done = true;
    SetBusy(false);
    if (reply.hasFollowUp) {
        // An address that fails the check is not opened. The number in the message tells the cases
        // apart: EINVAL for an invalid address, EIO for one that could not be opened.
        if (!reply.followUpValid || !shellOpenAddress(reply.followUp)) {
            const char* head = reply.successful
                                   ? "Your Submission was successful, but HTML follow-up failed.\n(Browser failed "
                                     "to open given URL).\n"
                                   : "Your Submission was Not successful and HTML follow-up failed.\n(Browser "
                                     "failed to open given URL).\n";
            ShowMessageFmt("%sError Opening %s. (%d)", head, reply.followUp.c_str(), reply.followUpValid ? EIO : EINVAL);
        }
    } else {
        const char* text = reply.successful ? "Result Submission Successful - Thank you for your contribution."
                                            : "Result Submission Failed.";
        if (DebugMode)
            ShowMessageFmt("%s\n%s", text, body.c_str());
        else
            ShowMessage(text);
    }
    // SetBusy(false) has just enabled the button again, so it is disabled here to keep the same
    // result from being sent twice. After a failed submission the dialog stays open for another
    // try.
    if (reply.successful) {
        BSend->setEnabled(false);
        accept();
    }
}

// The text is built from the fields and the project as they stand at the click, so later edits
// need the button pressed again.
void TFBasicSubmit::BDetailsClick()
{
    if (!m_project)
        return;
    TFSendDetails details(this);
    QStringList lines = {
        "Sending your results is voluntary. Korvanta Corporation is not liable for any loss or damage arising "
        "from the collection or use of the feedback information.",
        "",
        "By sending the results you assign the rights to the submitted information to Korvanta Corporation, which "
        "may publish research results or use the information commercially without identifying individual users.",
        "",
        "User info:",
        "\tName:" + EName->text(),
        "\tEmail:" + EEmail->text(),
        QString("\tJoin mailing list:") + (CbJoin->isChecked() ? "Yes" : "No"),
        "\tCountry:" + Country,
        "",
    };
    TStrings description;
    m_project->Describe(description);
    for (const std::string& line : description)
        lines << QString::fromStdString(line);
    details.Memo->setPlainText(lines.join('\n'));
    details.exec();
}

void TFBasicSubmit::BproxyClick()
{
    TFproxy proxy(this, m_settings);
    proxy.exec();
}

void TFBasicSubmit::BHelpClick()
{
    const std::string help = ResolvePath(ProgramFolder() + "Help");
    if (!shellOpenFile(ResolvePath(help + "/Tallyview/Submit.htm"), help, {".htm"}))
        ShowMessageFmt("Error opening Help-file. (%d)", ENOENT);
}

void TFBasicSubmit::Label4Click()
{
    OpenUrl(this, ResultsPages());
}
