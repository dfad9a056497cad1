// The about box: the click sequence to the home page and the game's moves.
#include "GuiFixtures.h"
#include "TallyviewFixtures.h"

#include "TAboutBox.h"

#include "os/ShellOpen.h"
#include "yr_core/R_Random.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <regex>

namespace {
// Global so that the plain function recordOpen() can reach it; the fixture clears it before each
// test.
std::vector<std::string> g_opened;
bool recordOpen(const std::string& url)
{
    g_opened.push_back(url);
    return true;
}

// Puts recorders in place of the boxes and the shell opener before the about box exists, and
// removes them only after it is deleted, so no test shows a real prompt or opens a browser.
class AboutBox : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartTestApplication(); }
    AboutBox()
    {
        SetPromptService(&prompts);
        setShellOpener(recordOpen);
        g_opened.clear();
        box = new TAboutBox(nullptr);
    }
    ~AboutBox() override
    {
        delete box;
        setShellOpener(nullptr);
        SetPromptService(nullptr);
    }
    // Starts a game: the offer is answered Yes.
    void play()
    {
        // The one Yes is used up by the offer, so later boxes in the test get the default answer
        // unless more are scripted.
        prompts.answers = {DialogResult::Yes};
        box->PanelDblClick();
        ASSERT_TRUE(box->GameVisible());
    }
    // Rows from the top, joined by "/", with "." for an empty cell (0). Cell() takes the column
    // first, so (2, 0) is the third character of the string.
    std::string board() const
    {
        std::string rows;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col)
                rows += box->Cell(col, row) ? box->Cell(col, row) : '.';
            rows += row < 2 ? "/" : "";
        }
        return rows;
    }

    ScriptedPrompts prompts;
    TAboutBox* box;
};
}

TEST_F(AboutBox, LeftRightAndTheIconRevealTheLink)
{
    // Out of order, or a click on the background, starts again.
    box->PanelRClick();
    box->PanelLClick();
    box->FormClick();
    box->ProgramIconDblClick();
    EXPECT_FALSE(box->LinkVisible());
    // A second left click is out of order as well, so the count falls back to 0 instead of staying
    // at 1.
    box->PanelLClick();
    box->PanelLClick();
    EXPECT_EQ(box->Clicks(), 0);
    box->PanelLClick();
    box->PanelRClick();
    box->ProgramIconDblClick();
    EXPECT_TRUE(box->LinkVisible());
    // Only the left and right clicks have counted: the icon reveals the link without raising the
    // number, and following the link makes it 3.
    EXPECT_EQ(box->Clicks(), 2);
    box->LKorvantaClick();
    EXPECT_EQ(g_opened, std::vector<std::string>{"https://www.korvanta.example/"});
    EXPECT_EQ(box->Clicks(), 3);
}

TEST_F(AboutBox, TheBuildDateAndAGameThatFitsTheDialog)
{
    const auto* date = box->findChild<QLabel*>("EDate");
    ASSERT_NE(date, nullptr);
    // A day below 10 is padded with a blank, hence the class of blank or digit before the second
    // digit.
    EXPECT_TRUE(std::regex_match(date->text().toStdString(),
                                 std::regex(R"([A-Z][a-z]{2} [ \d]\d \d{4} \d\d:\d\d:\d\d)")))
        << date->text().toStdString();
    box->show();
    QCoreApplication::processEvents();
    const QSize size = box->size();
    EXPECT_EQ(size, QSize(360, 213));
    play();
    QCoreApplication::processEvents();
    box->grab().save(QZ_TEST_OUTPUT_DIR "/tallyview_about_game.png");
    EXPECT_EQ(box->size(), size);
    // Every text stays whole beside the board.
    const auto* board = box->findChild<QWidget*>("TicTac");
    ASSERT_NE(board, nullptr);
    // Labels may sit inside other widgets, so the board and each label are mapped to the dialog's
    // coordinates before they are compared.
    const QRect boardAt(board->mapTo(box, QPoint(0, 0)), board->size());
    EXPECT_TRUE(box->rect().contains(boardAt));
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect at(label->mapTo(box, QPoint(0, 0)), label->size());
        EXPECT_FALSE(at.intersects(boardAt)) << label->text().toStdString();
        // A label without word wrap has no height for its width (not above 0), so its size hint is
        // the measure. A wrapped one may be narrower than its hint, so its width isn't held to it.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()) > 0 ? label->heightForWidth(label->width())
                                                                              : label->sizeHint().height())
            << label->text().toStdString();
        EXPECT_GE(label->width(), label->wordWrap() ? 0 : label->sizeHint().width()) << label->text().toStdString();
    }
}

TEST_F(AboutBox, CentreFirstThenTheBlocks)
{
    play();
    box->TicTacMouseDown(0, 0);
    EXPECT_EQ(board(), "X../.O./...");
    // X now holds two cells of the top row, and the program's O must take the third, (2, 0).
    box->TicTacMouseDown(1, 0);
    EXPECT_EQ(board(), "XXO/.O./...");
    // A marked cell or one off the board changes nothing.
    box->TicTacMouseDown(1, 1);
    box->TicTacMouseDown(3, 0);
    EXPECT_EQ(board(), "XXO/.O./...");

    box->ResetGame();  // answered No: the grid goes
    EXPECT_FALSE(box->GameVisible());
    play();
    box->TicTacMouseDown(0, 0);
    // Here the gap lies between the two X marks, so the block falls on (1, 0).
    box->TicTacMouseDown(2, 0);
    EXPECT_EQ(board(), "XOX/.O./...");
}

TEST_F(AboutBox, ARandomWinIsAnnouncedAfterTheNextMove)
{
    play();
    // No block exists and the centre is taken: the program's move is random, and one of the two
    // free cells completes its diagonal.
    int seed = 1;
    for (; seed < 100; ++seed) {
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 3; ++row)
                box->SetCell(col, row, 0);
        }
        // Free are (1, 2) and (2, 2), given as column and row. O holds (0, 0) and (1, 1), so (2,
        // 2) wins; X has no line to complete.
        const char* marks[3] = {"OXO", "XOX", "X.."};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col)
                box->SetCell(col, row, marks[row][col] == '.' ? 0 : marks[row][col]);
        }
        // Each seed starts from the same board, as a miss leaves an O on (1, 2). The loop ends at
        // the first seed whose move lands on (2, 2).
        R_Random::srand(static_cast<unsigned>(seed));
        box->ComputerMove();
        if (box->Cell(2, 2) == 'O')
            break;
    }
    ASSERT_LT(seed, 100);
    EXPECT_TRUE(prompts.messages.size() == 1u) << prompts.messages.back();  // only the offer
    // "I Won!" is the first box after this and takes the No; the question after it finds the
    // script empty and gets the default answer, which ends the game as well.
    prompts.answers = {DialogResult::No};
    box->TicTacMouseDown(1, 2);
    ASSERT_GE(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[1], "tallyview_gui_tests: I Won!");
    EXPECT_EQ(prompts.messages[2], "Hello: Would you like to try again ?");
    EXPECT_FALSE(box->GameVisible());
}
