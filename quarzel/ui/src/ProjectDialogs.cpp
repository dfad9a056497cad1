/*
 * Two modal dialogs that edit their values in place. OnInitDialog() copies the values into the
 * controls, and a user's change is written back at once, not when OK is pressed. Nothing here
 * restores them on Cancel, so a caller that wants to drop a cancelled edit has to ignore the
 * values. The repeat count alone is checked at OK, since a half-typed number is allowed until
 * then.
 */
#include "quarzel_ui/ProjectDialogs.h"

#include "quarzel_ui/DialogControls.h"

#include "afx/MessageBox.h"

#include <QDialogButtonBox>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QCheckBox* checkBox(const char* caption, int id, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString("check%1").arg(id));
    return box;
}

}  // namespace

Options::Options(QWidget* parent) : CDialog(parent)
{
    setWindowTitle("Testing Options");
    auto* layout = new QVBoxLayout(this);
    auto* benchmark = new QGroupBox("Benchmark", this);
    auto* benchmarkLayout = new QGridLayout(benchmark);
    m_benchmarkLooping = checkBox("&Looping", 1021, this);
    m_titlesOff = checkBox("&Disable title screens between tests", 1026, this);
    // Spans four columns because the repeat count's row below uses four: label, field and two
    // arrows.
    benchmarkLayout->addWidget(m_benchmarkLooping, 0, 0, 1, 4);
    benchmarkLayout->addWidget(m_titlesOff, 1, 0, 1, 4);
    auto* repeatLabel = new QLabel("&Test repeat count", this);
    benchmarkLayout->addWidget(repeatLabel, 2, 0);
    m_repeat = new QLineEdit(this);
    repeatLabel->setBuddy(m_repeat);
    m_repeat->setObjectName("edit1122");
    m_repeat->setMaximumWidth(90);
    benchmarkLayout->addWidget(m_repeat, 2, 1);
    auto* up = new QToolButton(this);
    up->setObjectName("spin1120up");
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setObjectName("spin1120down");
    down->setArrowType(Qt::DownArrow);
    benchmarkLayout->addWidget(up, 2, 2);
    benchmarkLayout->addWidget(down, 2, 3);
    layout->addWidget(benchmark);

    auto* demo = new QGroupBox("Demo", this);
    auto* demoLayout = new QVBoxLayout(demo);
    m_demoLooping = checkBox("Loo&ping", 1023, this);
    m_musicOff = checkBox("Disable &music", 1022, this);
    demoLayout->addWidget(m_demoLooping);
    demoLayout->addWidget(m_musicOff);
    layout->addWidget(demo);
    layout->addWidget(okCancelButtons(this));

    // Ties a box to its word. It listens to clicked, which setChecked() does not emit, so filling
    // the boxes in OnInitDialog() leaves the words alone: a word of 2 shows as unticked and stays
    // 2 until the box is clicked.
    const auto follow = [this](QCheckBox* box, uint32_t Words::*word) {
        connect(box, &QCheckBox::clicked, this, [this, box, word] { words.*word = box->isChecked() ? 1 : 0; });
    };
    follow(m_benchmarkLooping, &Words::benchmarkLooping);
    follow(m_titlesOff, &Words::titleScreensOff);
    follow(m_demoLooping, &Words::demoLooping);
    follow(m_musicOff, &Words::musicOff);
    // A text that is no count yet (an emptied field while typing) waits for OK to be judged.
    connect(m_repeat, &QLineEdit::textEdited, this, [this](const QString& text) {
        // When the conversion fails the last good number stays: after typing "12" and then "12x",
        // the up arrow gives 13.
        bool number = false;
        const uint32_t count = text.trimmed().toUInt(&number);
        if (number)
            words.repeatCount = count;
    });
    // The up arrow reports a negative step.
    connect(up, &QToolButton::clicked, this, [this] { stepRepeatCount(-1); });
    connect(down, &QToolButton::clicked, this, [this] { stepRepeatCount(1); });
}

BOOL Options::OnInitDialog()
{
    m_benchmarkLooping->setChecked(words.benchmarkLooping == 1);
    m_titlesOff->setChecked(words.titleScreensOff == 1);
    m_demoLooping->setChecked(words.demoLooping == 1);
    m_musicOff->setChecked(words.musicOff == 1);
    m_repeat->setText(QString::number(words.repeatCount));
    return TRUE;
}

// The sign runs against the count: -1 adds one and 1 takes one away. Counting down stops at 1; the
// upper limit is left to accept(). setText() does not emit textEdited, so the field's own handler
// does not run again.
void Options::stepRepeatCount(int delta)
{
    if (delta > 0 && words.repeatCount > 1)
        --words.repeatCount;
    else if (delta < 0)
        ++words.repeatCount;
    m_repeat->setText(QString::number(words.repeatCount));
}

// Judges the text in the field, not words.repeatCount, which may still hold an earlier number. An
// empty field, "12x" and 0 are refused. Returning without CDialog::accept() keeps the dialog open,
// with the text selected so that typing replaces it.
void Options::accept()
{
    bool number = false;
    const qulonglong count = m_repeat->text().trimmed().toULongLong(&number);
    if (!number || count < 1 || count > kMaxRepeatCount) {
        AfxMessageBox("Please enter an integer between 1 and 1000000000.", MB_ICONEXCLAMATION);
        m_repeat->setFocus();
        m_repeat->selectAll();
        return;
    }
    words.repeatCount = static_cast<uint32_t>(count);
    CDialog::accept();
}

ProjectName::ProjectName(QWidget* parent) : CDialog(parent)
{
    setWindowTitle("Change Project Description");
    auto* layout = new QVBoxLayout(this);
    auto* nameLabel = new QLabel("Project &name:", this);
    layout->addWidget(nameLabel);
    m_name = new QLineEdit(this);
    m_name->setObjectName("edit1065");
    nameLabel->setBuddy(m_name);
    layout->addWidget(m_name);
    auto* commentsLabel = new QLabel("&Comments:", this);
    layout->addWidget(commentsLabel);
    m_comments = new QPlainTextEdit(this);
    commentsLabel->setBuddy(m_comments);
    m_comments->setObjectName("edit1066");
    // Tab moves on to the next control instead of being typed into the comments.
    m_comments->setTabChangesFocus(true);
    layout->addWidget(m_comments);
    layout->addWidget(okCancelButtons(this));
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { name = text.toStdString(); });
    // The control separates lines with \n, the stored comments with \r\n: "a" and "b" on two lines
    // are kept as "a\r\nb".
    connect(m_comments, &QPlainTextEdit::textChanged, this,
            [this] { comments = m_comments->toPlainText().replace('\n', "\r\n").toStdString(); });
}

BOOL ProjectName::OnInitDialog()
{
    // setPlainText() emits textChanged, whose handler writes the control's text back into
    // comments. A lone \n would come back as \r\n, so the original is put back afterwards and
    // merely opening the dialog leaves the comments as they were.
    const std::string kept = comments;
    m_name->setText(QString::fromStdString(name));
    m_comments->setPlainText(QString::fromStdString(kept).replace("\r\n", "\n"));
    comments = kept;
    return TRUE;
}
