/*
 * Shows a project's overall and CPU scores above a grid of follow-up buttons. The score texts are
 * made once, in the constructor, so results that change while the dialog is open do not appear.
 * Saving and editing the description are handed in as functions, and an empty function disables
 * its button. The text getters read the labels back by object name.
 */
#include "quarzel_ui/OverallScore.h"

#include "afx/MessageBox.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QFont scoreFont(int pixelHeight)
{
    QFont font("Arial");
    font.setPixelSize(pixelHeight);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

// False without an application as well. The three button actions that call quarzelApp() do not
// test it for null and rely on their buttons being disabled in that case.
bool tallyviewPresent()
{
    const CQuarzelApp* app = quarzelApp();
    return app && QFileInfo::exists(QString(app->getExeFolder()) + "/tallyview");
}

}  // namespace

// Rounds halves up: 1234.5 gives "1235", and 0.3 gives "0", not "N/A". The negated test sends NaN
// to "N/A" together with zero and negative amounts. The rounded amount has to fit in an unsigned.
std::string scoreText(double shownAmount)
{
    if (!(shownAmount > 0.0))
        return "N/A";
    return std::to_string(static_cast<unsigned>(shownAmount + 0.5));
}

OverallScore::OverallScore(CQuarzelDoc& document, std::function<void()> saveProject, std::function<void()> editDescription)
    : m_document(document)
{
    setObjectName("OverallScore");
    setWindowTitle(CQuarzelApp::loadString(128));
    const Struct_Results& results = document.project->results;
    auto* layout = new QGridLayout(this);
    const struct {
        const char* name;
        std::string text;
        const char* unit;
        int height;
    } scores[] = {
        {"score1133", scoreText(shownAmount(results.overallScore)), "Quarzels", 28},
        {"score1136", scoreText(shownAmount(results.cpuScore)), "CPU Quarzels", 20},
    };
    int row = 0;
    for (const auto& score : scores) {
        auto* value = new QLabel(QString::fromStdString(score.text), this);
        value->setObjectName(score.name);
        value->setFont(scoreFont(score.height));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* unit = new QLabel(score.unit, this);
        unit->setFont(scoreFont(score.height));
        layout->addWidget(value, row, 0);
        layout->addWidget(unit, row, 1);
        ++row;
    }
    const struct {
        int id;
        const char* text;
        std::function<void()> action;
        bool enabled;
    } buttons[] = {
        {505, "&Edit Description", editDescription, bool(editDescription)},
        {1131, "&Save Project", saveProject, bool(saveProject)},
        {1132, "&Tallyview", [] { quarzelApp()->startTallyview(nullptr); }, tallyviewPresent()},
        {4, "&Peerscope", [] { quarzelApp()->startTallyview("-submit"); }, tallyviewPresent()},
        {5, "Hardware &Upgrade", [] { quarzelApp()->startTallyview("-hwupgrade"); }, tallyviewPresent()},
        {IDCANCEL, "&Close", [this] { EndDialog(IDCANCEL); }, true},
    };
    int column = 0;
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(entry.text, this);
        button->setObjectName(QString("button%1").arg(entry.id));
        button->setEnabled(entry.enabled);
        if (entry.action)
            connect(button, &QPushButton::clicked, this, entry.action);
        // Rows 0 and 1 hold the scores, so the buttons start at row 2, three to a row. The sixth
        // has column 5 and lands in row 3, column 2.
        layout->addWidget(button, 2 + column / 3, column % 3);
        ++column;
    }
}

QString OverallScore::overallText() const
{
    // Needs the object name given in the constructor; findChild() returns null for a name that no
    // label has.
    return findChild<QLabel*>("score1133")->text();
}

QString OverallScore::cpuText() const
{
    return findChild<QLabel*>("score1136")->text();
}
