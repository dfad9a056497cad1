#pragma once
// The about box: program name, build and build date, and two things it keeps to itself: the
// maker's home page, shown after clicks on the left edge, the right edge and a double click
// on the icon; and a game of noughts and crosses offered by a double click on the panel.

#include <QDialog>

#include <array>

class QPushButton;
class QWidget;
class TicTacGrid;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* owner);

    // The click sequence.
    void FormClick();
    void PanelLClick();
    void PanelRClick();
    void ProgramIconDblClick();
    void LKorvantaClick();
    bool LinkVisible() const;
    int Clicks() const { return m_clicks; }

    // The game.
    void PanelDblClick();
    bool GameVisible() const;
    // The user's move; nothing on a marked cell or outside the board.
    void TicTacMouseDown(int col, int row);
    char Cell(int col, int row) const;
    void SetCell(int col, int row, char mark);
    void ComputerMove();
    bool CheckWin();
    bool LineFrom(int col, int row, char mark) const;
    // The offset to the cell the program plays to block the user, (0, 0) for none.
    std::pair<int, int> FindBlock(int col, int row) const;
    void ResetGame();
    bool ProgramToMove() const { return m_programToMove; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool OnBoard(int col, int row) const { return col >= 0 && col < 3 && row >= 0 && row < 3; }
    void Say(const QString& text);

    int m_clicks = 0;
    bool m_programToMove = false;
    std::array<std::array<char, 3>, 3> m_cells{};  // [col][row]; 0, 'X' or 'O'
    QPushButton* LKorvanta;
    TicTacGrid* TicTac;
};
