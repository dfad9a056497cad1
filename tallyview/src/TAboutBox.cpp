/*
 * Shows the about dialog with two extras reached by mouse: a home page link and a game of
 * tic-tac-toe. m_clicks counts the steps of a fixed click sequence over the edge strips, the icon
 * and the link, and a strip or icon used out of turn sets it to 0. The game keeps its marks in
 * m_cells, which TicTacGrid draws through Cell. A click on the board goes to TicTacMouseDown,
 * which sets an X and runs ComputerMove at once; that looks for the end of the game, places an O
 * and calls ResetGame when the game is over.
 */
#include "TAboutBox.h"

#include "CommonServices.h"

#include "vcl/Prompts.h"
#include "vcl/RegIniFile.h"

#include "yr_core/R_Random.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 40;
constexpr int kRowHeight = 34;
const char* const kDefaultHomePage = "https://www.korvanta.example/";

// A strip that reports clicks, or double clicks.
class ClickPanel : public QWidget {
public:
    ClickPanel(QWidget* parent, std::function<void()> click, std::function<void()> doubleClick = {})
        : QWidget(parent), m_click(std::move(click)), m_doubleClick(std::move(doubleClick))
    {
    }

protected:
    // The base handler is not called, so the event stays accepted and does not go on to the
    // parent. A press on the icon therefore never reaches the panel around it, whose click would
    // set m_clicks to 0 before the double click arrives.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_click)
            m_click();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_doubleClick)
            m_doubleClick();
    }

private:
    std::function<void()> m_click;
    std::function<void()> m_doubleClick;
};
}

// The 3 x 3 board, drawn from the dialog's cells.
class TicTacGrid : public QWidget {
public:
    TicTacGrid(TAboutBox* box) : QWidget(box), m_box(box)
    {
        // The 6 extra pixels lie beyond the last cell. The board is 126 wide, so a click at x =
        // 120 gives column 3, which TicTacMouseDown turns down.
        setFixedSize(3 * kColumnWidth + 6, 3 * kRowHeight + 6);
        QFont font("Arial Black");
        font.setPixelSize(19);
        font.setBold(true);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        painter.setPen(palette().color(QPalette::Mid));
        for (int i = 1; i < 3; ++i) {
            painter.drawLine(i * kColumnWidth, 0, i * kColumnWidth, height());
            painter.drawLine(0, i * kRowHeight, width(), i * kRowHeight);
        }
        painter.setPen(palette().color(QPalette::Text));
        const QFontMetrics metrics(font());
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 3; ++row) {
                // An empty cell is 0 and draws nothing. drawText takes the baseline, hence the
                // ascent added to the top of the row.
                if (const char mark = m_box->Cell(col, row))
                    painter.drawText(col * kColumnWidth + 12, row * kRowHeight + 4 + metrics.ascent(), QString(mark));
            }
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        m_box->TicTacMouseDown(at.x() / kColumnWidth, at.y() / kRowHeight);
    }

private:
    TAboutBox* m_box;
};

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle("About Tallyview");
    // The dialog deletes itself on close, so it must be made with new and not touched afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* PanelL = new ClickPanel(this, [this] { PanelLClick(); });
    auto* PanelR = new ClickPanel(this, [this] { PanelRClick(); });
    PanelL->setFixedWidth(3);
    PanelR->setFixedWidth(3);
    auto* middle = new QVBoxLayout;
    auto* Panel = new ClickPanel(this, [this] { FormClick(); }, [this] { PanelDblClick(); });
    Panel->setAutoFillBackground(true);
    auto* panelLayout = new QHBoxLayout(Panel);
    auto* ProgramIcon = new ClickPanel(Panel, {}, [this] { ProgramIconDblClick(); });
    ProgramIcon->setFixedSize(36, 36);
    auto* iconLabel = new QLabel(ProgramIcon);
    iconLabel->setPixmap(QApplication::windowIcon().isNull()
                             ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                             : QApplication::windowIcon().pixmap(32, 32));
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* ProductName = new QLabel("Tallyview", Panel);
    QFont title("Arial");
    title.setPixelSize(16);
    title.setBold(true);
    ProductName->setFont(title);
    texts->addWidget(ProductName);
    texts->addWidget(new QLabel("Build 200", Panel));
    // Beside the game the texts get narrow: they wrap rather than widen the dialog.
    auto* Copyright = new QLabel("Copyright \u00A9 1999 Korvanta Corporation", Panel);
    Copyright->setWordWrap(true);
    texts->addWidget(Copyright);
    // The time at which this source file was compiled, which need not be when the program was
    // linked.
    auto* EDate = new QLabel(QStringLiteral(__DATE__ " " __TIME__), Panel);
    EDate->setObjectName("EDate");
    EDate->setWordWrap(true);
    texts->addWidget(EDate);
    // The button's text is also what LKorvantaClick opens, so the setting changes both.
    const QString homePage = TRegIniFile("Tallyview").ReadString("Settings", "HomePage", kDefaultHomePage);
    LKorvanta = new QPushButton(homePage, Panel);
    LKorvanta->setFlat(true);
    LKorvanta->setStyleSheet("color: blue; text-decoration: underline; border: none; text-align: left;");
    LKorvanta->setCursor(Qt::PointingHandCursor);
    LKorvanta->hide();
    connect(LKorvanta, &QPushButton::clicked, this, &TAboutBox::LKorvantaClick);
    texts->addWidget(LKorvanta);
    texts->addStretch();
    panelLayout->addLayout(texts, 1);
    TicTac = new TicTacGrid(this);
    TicTac->setObjectName("TicTac");
    TicTac->hide();
    panelLayout->addWidget(TicTac, 0, Qt::AlignTop);
    middle->addWidget(Panel, 1);
    auto* ok = new QPushButton("&Ok", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    middle->addWidget(ok, 0, Qt::AlignHCenter);
    outer->addWidget(PanelL);
    outer->addLayout(middle, 1);
    outer->addWidget(PanelR);
    setFixedSize(360, 213);
}

void TAboutBox::mousePressEvent(QMouseEvent*)
{
    // A click that lands outside the panels breaks the sequence too.
    FormClick();
}

void TAboutBox::FormClick()
{
    m_clicks = 0;
}

void TAboutBox::PanelLClick()
{
    // The left strip counts only as the first or fourth step and the right strip as the second or
    // fifth. Left then right gives 1 and 2; left twice gives 1 and then 0.
    m_clicks = m_clicks == 0 || m_clicks == 3 ? m_clicks + 1 : 0;
}

void TAboutBox::PanelRClick()
{
    m_clicks = m_clicks == 1 || m_clicks == 4 ? m_clicks + 1 : 0;
}

void TAboutBox::ProgramIconDblClick()
{
    // After left, right and the icon the count stays 2, so a click on the link makes it 3, from
    // where PanelLClick goes on.
    if (m_clicks == 2)
        LKorvanta->show();
    if (m_clicks != 2 && m_clicks != 5)
        m_clicks = 0;
}

void TAboutBox::LKorvantaClick()
{
    if (LKorvanta->isHidden())
        return;
    ++m_clicks;
    OpenUrl(this, LKorvanta->text());
}

bool TAboutBox::LinkVisible() const
{
    // isHidden depends on this widget alone, while isVisible would also be false as long as the
    // dialog itself is not shown.
    return !LKorvanta->isHidden();
}

void TAboutBox::Say(const QString& text)
{
    Prompts().message(this, text, QApplication::applicationName(), DialogButtons::Ok, DialogIcon::None);
}

void TAboutBox::PanelDblClick()
{
    // With the board already open, a double click must not wipe the running game.
    if (!TicTac->isHidden())
        return;
    if (Prompts().message(this, "Would you like to play a game ?", "Hello", DialogButtons::YesNo,
                          DialogIcon::Information) != DialogResult::Yes)
        return;
    m_cells = {};
    TicTac->show();
    TicTac->update();
    m_programToMove = true;
}

bool TAboutBox::GameVisible() const
{
    return !TicTac->isHidden();
}

char TAboutBox::Cell(int col, int row) const
{
    // A square off the board reads as empty, so marks can be compared without a range test. Code
    // that looks for a free square has to ask OnBoard as well.
    return OnBoard(col, row) ? m_cells[static_cast<size_t>(col)][static_cast<size_t>(row)] : 0;
}

void TAboutBox::SetCell(int col, int row, char mark)
{
    if (OnBoard(col, row))
        m_cells[static_cast<size_t>(col)][static_cast<size_t>(row)] = mark;
    TicTac->update();
}

void TAboutBox::TicTacMouseDown(int col, int row)
{
    // A click on a taken square changes nothing, and the program does not move either.
    if (!OnBoard(col, row) || Cell(col, row))
        return;
    SetCell(col, row, 'X');
    m_programToMove = false;
    ComputerMove();
}

bool TAboutBox::LineFrom(int col, int row, char mark) const
{
    if (Cell(col, row) != mark)
        return false;
    // Each of the eight lines is tested only from its starting square: rows from column 0, columns
    // from row 0, diagonals from the two top corners. The second diagonal runs (2, 0), (1, 1), (0,
    // 2).
    const auto line = [&](int c0, int r0, int dc, int dr) {
        return Cell(c0, r0) == mark && Cell(c0 + dc, r0 + dr) == mark && Cell(c0 + 2 * dc, r0 + 2 * dr) == mark;
    };
    return (col == 0 && line(0, row, 1, 0)) || (row == 0 && line(col, 0, 0, 1)) ||
           (col == 0 && row == 0 && line(0, 0, 1, 1)) || (col == 2 && row == 0 && line(2, 0, -1, 1));
}

bool TAboutBox::CheckWin()
{
    // All squares are visited because LineFrom answers only for a line's starting square. The
    // result is announced before ComputerMove has the board cleared.
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            if (!Cell(col, row))
                continue;
            if (LineFrom(col, row, 'O')) {
                Say("I Won!");
                return true;
            }
            if (LineFrom(col, row, 'X')) {
                Say("You Won!");
                return true;
            }
        }
    }
    return false;
}

// Looks for a line through the X at (a, b) that holds a second X and one empty square, and gives
// the step from (a, b) to the empty one.
std::pair<int, int> TAboutBox::FindBlock(int a, int b) const
{
    for (int i = std::max(a - 1, 0); i <= std::min(a + 1, 2); ++i) {
        for (int j = std::max(b - 1, 0); j <= std::min(b + 1, 2); ++j) {
            if (i == a && j == b)
                continue;
            // Two X side by side: the free square lies opposite the neighbour. For (a, b) = (1, 0)
            // and an X at (0, 0) it is (2, 0), and the step is (1, 0).
            if (Cell(i, j) == 'X') {
                const int ci = 2 * a - i;
                const int cj = 2 * b - j;
                if (OnBoard(ci, cj) && !Cell(ci, cj))
                    return {a - i, b - j};
            } else if (!Cell(i, j)) {
                // A gap between two X: from (0, 0) across the empty (0, 1) to an X at (0, 2), the
                // step is (0, 1).
                const int ci = 2 * i - a;
                const int cj = 2 * j - b;
                if (OnBoard(ci, cj) && Cell(ci, cj) == 'X')
                    return {i - a, j - b};
            }
        }
    }
    // The square itself is skipped above, so no real step is (0, 0) and it can stand for nothing
    // found.
    return {0, 0};
}

void TAboutBox::ComputerMove()
{
    int marks = 0;
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row)
            marks += Cell(col, row) ? 1 : 0;
    }
    // The user moves first and the new X is already counted, so the earliest line of three comes
    // with the fifth mark. The win test precedes the draw test because the ninth mark can also
    // win.
    bool over = marks > 4 && CheckWin();
    if (!over && marks == 9) {
        Say("A Draw!");
        over = true;
    }
    if (!over) {
        bool planned = false;
        // The centre comes first, then a block, then a random square. Two O in a row are not
        // looked for.
        if (!Cell(1, 1)) {
            SetCell(1, 1, 'O');
            planned = true;
        }
        // planned ends both loops at the first block, so only one O is set in a turn.
        for (int col = 0; col < 3 && !planned; ++col) {
            for (int row = 0; row < 3 && !planned; ++row) {
                if (Cell(col, row) != 'X')
                    continue;
                const auto [dx, dy] = FindBlock(col, row);
                if (dx != 0 || dy != 0) {
                    SetCell(col + dx, row + dy, 'O');
                    planned = true;
                }
            }
        }
        if (planned) {
            // The program moves after the user, so marks is odd here and the draw check never
            // fires; a win by a random move is announced only after the user's next move.
            if (CheckWin()) {
                over = true;
            } else if (marks == 8) {
                Say("A Draw!");
                over = true;
            }
        } else {
            int col = 0;
            int row = 0;
            // Nine marks ended the game above, so at least one square is empty and the loop can
            // find it.
            do {
                col = R_Random::rand() % 3;
                row = R_Random::rand() % 3;
            } while (Cell(col, row));
            SetCell(col, row, 'O');
        }
    }
    if (over)
        ResetGame();
    m_programToMove = true;
}

void TAboutBox::ResetGame()
{
    // The board is emptied before the question appears. After a no it is hidden, which lets
    // PanelDblClick offer the game again.
    m_cells = {};
    TicTac->update();
    m_programToMove = true;
    if (Prompts().message(this, "Would you like to try again ?", "Hello", DialogButtons::YesNo,
                          DialogIcon::Information) != DialogResult::Yes) {
        TicTac->hide();
        m_programToMove = false;
    }
}
