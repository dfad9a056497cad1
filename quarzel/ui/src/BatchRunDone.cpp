/*
 * Shows how a batch run ended and offers the ways on from there. The constructor builds the
 * controls, and OnInitDialog fills the text from the counters the run left in the document. The
 * buttons hand the saved projects to Tallyview, leave the program or just close. The document is
 * held by reference and must outlive the dialog.
 */
#include "quarzel_ui/BatchRunDone.h"

#include "quarzel_ui/DialogControls.h"

#include "afx/MessageBox.h"
#include "os/ProcessLauncher.h"
#include "afx_widgets/CMDIFrameWnd.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>

namespace {
constexpr const char* kListFile = "brlist.txt";
}  // namespace

BatchRunDone::BatchRunDone(CQuarzelDoc& document, bool completed, CMDIFrameWnd* frame)
    : CDialog(frame ? static_cast<QWidget*>(frame) : nullptr), m_document(document), m_completed(completed), m_frame(frame)
{
    setWindowTitle("Quarzel Batch Run");
    auto* layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("edit1124");
    m_text->setReadOnly(true);
    m_text->setMinimumSize(420, 160);
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const char* caption, int id) {
        QPushButton* button = pushButton(caption, id, this);
        buttons->addWidget(button);
        return button;
    };
    QPushButton* tallyview = addButton("&Tallyview", 1132);
    QPushButton* exit = addButton("&Exit Quarzel", 1137);
    QPushButton* close = addButton("&Close", 2);
    close->setDefault(true);
    layout->addLayout(buttons);
    connect(tallyview, &QPushButton::clicked, this, [this] { openInTallyview(); });
    connect(exit, &QPushButton::clicked, this, [this] { exitQuarzel(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
}

// The time comes in as text, so the result depends on the arguments alone. The folder is appended
// as a string because its length has no bound here, while the counts fit the fixed buffer.
std::string BatchRunDone::report(const CQuarzelDoc& document, bool completed, const std::string& time)
{
    char counts[160];
    std::string text = completed ? "BATCH RUN COMPLETED at:\r\n" : "BATCH RUN ABORTED at:\r\n";
    text += time + "\r\n\r\n";
    std::snprintf(counts, sizeof counts, "%u project file(s) saved to:\r\n", document.runsSaved);
    text += counts;
    text += document.saveFolder + "\r\n\r\n";
    if (document.failures) {
        std::snprintf(counts, sizeof counts, "%u of %u benchmark runs failed", document.failures, document.totalCombinations);
        text += counts;
    } else {
        text += "All benchmark runs successfully completed.";
    }
    return text;
}

BOOL BatchRunDone::OnInitDialog()
{
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat);
    // The report's line ends become single line feeds for the text box, so reportText gives it
    // back in that form.
    m_text->setPlainText(QString::fromStdString(report(m_document, m_completed, now.toStdString())).replace("\r\n", "\n"));
    return TRUE;
}

QString BatchRunDone::reportText() const
{
    return m_text->toPlainText();
}

bool BatchRunDone::openInTallyview()
{
    // Without an application object the program is looked for in the current directory.
    const std::string program = std::string(quarzelApp() ? quarzelApp()->getExeFolder() : ".") + "/tallyview";
    if (m_document.savedPaths.isEmpty())
        return AfxStartProcess(program, {});
    std::string list;
    try {
        list = File->getTempFolder() + kListFile;
    } catch (R_Exception* e) {
        Sys->verbose("The list of saved projects has no folder: %s\n", e->getErrorMessage());
        return false;
    }
    {
        // The block closes the file, and so writes out its buffer, before Tallyview is started.
        // Binary mode keeps the written line ends as they are, and a list from an earlier call is
        // replaced.
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        for (const std::string& path : m_document.savedPaths)
            out << path << "\r\n";
        if (!out)
            return false;
    }
    return AfxStartProcess(program, {"&" + list});
}

// The document is marked unmodified before the exit command runs. That command is queued on the
// frame, so it runs from the event loop after this handler has returned, and it captures the frame
// rather than the dialog, which may be gone by then. Without a frame only the dialog ends.
void BatchRunDone::exitQuarzel()
{
    m_document.SetModifiedFlag(FALSE);
    if (CMDIFrameWnd* frame = m_frame)
        QMetaObject::invokeMethod(frame, [frame] { frame->runCommand(ID_APP_EXIT); }, Qt::QueuedConnection);
    done(IDOK);
}
