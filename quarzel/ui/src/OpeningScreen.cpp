/*
 * Shows the start-up dialog: a column of ways to begin, a tip panel and a bottom row of buttons. A
 * choice ends the dialog with its own id, which is all the caller of DoModal() gets to know. The
 * tips come from one text file through a TipReader that starts at the position kept in the
 * profile; the destructor stores the new position for the next screen. Two parts draw the tip
 * panel: the label shows the tip, and paintEvent() paints the white ground, the picture and the
 * heading around it.
 */
#include "quarzel_ui/OpeningScreen.h"

#include "afx/CWinApp.h"
#include "afx/MessageBox.h"
#include "quarzel/QuarzelApp.h"
#include "yr_core/R_File.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kTipSection = "Tip";
constexpr const char* kTipEntry = "Index";
constexpr unsigned kDidYouKnow = 106;
constexpr unsigned kTitle = 128;

// Copies the text by its length before the buffer is freed, so the data needs no terminating zero
// and the string outlives the loaded block.
std::string loadTips()
{
    size_t size = 0;
    void* data = File->load("tips.txt", &size);
    std::string text(static_cast<const char*>(data), size);
    R_File::free(data);
    return text;
}

}  // namespace

OpeningScreen::OpeningScreen(CWinApp& app, bool lastFileKnown) : m_app(app)
{
    setObjectName("OpeningScreen");
    setWindowTitle(QString("Welcome to %1").arg(CQuarzelApp::loadString(kTitle)));
    // Has to come before the showNextTip() at the end, which reads from m_tips. With nothing
    // stored yet the position is 0.
    m_tips = std::make_unique<TipReader>(loadTips(), m_app.GetProfileInt(kTipSection, kTipEntry, 0));

    auto* layout = new QVBoxLayout(this);
    const struct {
        int id;
        const char* text;
        bool enabled;
    } choices[] = {
        {kNew, "&New Quarzel Benchmark", true},
        {kOpenLast, "&Open Your Last Benchmark", lastFileKnown},
        {kOpenExisting, "O&pen an existing Benchmark...", true},
        {kBatchWizard, "&Batch Run Wizard", true},
    };
    for (const auto& choice : choices) {
        auto* button = new QPushButton(choice.text, this);
        button->setObjectName(QString("button%1").arg(choice.id));
        button->setEnabled(choice.enabled);
        // Captured by value below: the table is gone once the constructor returns, and the click
        // comes later.
        const int id = choice.id;
        connect(button, &QPushButton::clicked, this, [this, id] { EndDialog(id); });
        layout->addWidget(button);
        if (id == kNew) {
            button->setDefault(true);
            button->setFocus();
        }
    }

    auto* tipGroup = new QGroupBox("Tip Of The Day", this);
    auto* tipLayout = new QVBoxLayout(tipGroup);
    m_tipFrame = new QWidget(tipGroup);
    m_tipFrame->setObjectName("tipFrame");
    m_tipFrame->setFixedSize(320, 120);
    auto* frameLayout = new QVBoxLayout(m_tipFrame);
    // The top margin of 44 keeps the label under the heading that paintEvent() draws, which is at
    // least 40 high. In the 320 by 120 frame the label is left with 304 by 68.
    frameLayout->setContentsMargins(8, 44, 8, 8);
    m_tip = new QLabel(m_tipFrame);
    m_tip->setObjectName("tip");
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_tip->setAutoFillBackground(true);
    QPalette white = m_tip->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_tip->setPalette(white);
    frameLayout->addWidget(m_tip);
    tipLayout->addWidget(m_tipFrame);
    layout->addWidget(tipGroup);

    auto* row = new QGridLayout;
    const struct {
        int id;
        const char* text;
    } others[] = {{1002, "Next &Tip"}, {9, "&Help"}, {IDOK, "&Cancel"}};
    int column = 0;
    for (const auto& other : others) {
        auto* button = new QPushButton(other.text, this);
        button->setObjectName(QString("button%1").arg(other.id));
        row->addWidget(button, 0, column++);
        if (other.id == 1002)
            connect(button, &QPushButton::clicked, this, [this] { showNextTip(); });
        else if (other.id == 9)
            connect(button, &QPushButton::clicked, this, [this] { m_app.WinHelp(); });
        else
            // Cancel ends the screen with OK: start-up then opens nothing.
            connect(button, &QPushButton::clicked, this, [this] { EndDialog(IDOK); });
    }
    layout->addLayout(row);
    showNextTip();
}

OpeningScreen::~OpeningScreen()
{
    // The constructor has already taken one tip, so this is the reader's position after the last
    // tip shown, even if Next Tip was not pressed.
    m_app.WriteProfileInt(kTipSection, kTipEntry, static_cast<int>(m_tips->offset()));
}

void OpeningScreen::showNextTip()
{
    m_tip->setText(QString::fromUtf8(m_tips->next().c_str()));
}

QString OpeningScreen::tipText() const
{
    return m_tip->text();
}

void OpeningScreen::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    QPainter painter(this);
    // The frame sits inside the group box, so its origin must be mapped to the dialog's
    // coordinates, in which this painter works.
    const QRect frame(m_tipFrame->mapTo(this, QPoint(0, 0)), m_tipFrame->size());
    painter.fillRect(frame, Qt::white);
    const QPixmap bulb(":/quarzel/bitmap102.png");
    painter.drawPixmap(frame.topLeft(), bulb);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The heading starts 6 pixels right of the picture: with a picture 32 wide, 320 - 38 = 282
    // pixels remain for the text. A picture that does not load has width 0, and the band is still
    // 40 high.
    const QRect band(frame.left() + bulb.width() + 6, frame.top(), frame.width() - bulb.width() - 6,
                     std::max(bulb.height(), 40));
    painter.drawText(band, Qt::AlignVCenter | Qt::AlignLeft, CQuarzelApp::loadString(kDidYouKnow));
}
