#pragma once
// A device context over a QPainter: the text calls the program draws with (font, colours,
// background mode, DrawText at a point).

#include <QColor>
#include <QFont>

#include <string>

class QPainter;

constexpr unsigned DT_NOCLIP = 0x100;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

class CDC {
public:
    explicit CDC(QPainter& painter) : m_painter(painter) {}

    // A font of the given pixel height, weight (400 normal, 700 bold) and face.
    void SelectFont(const char* face, int height, int weight, bool italic = false);
    void SetTextColor(QColor colour) { m_text = colour; }
    void SetBkColor(QColor colour) { m_background = colour; }
    void SetBkMode(int mode) { m_backgroundMode = mode; }
    // The text with its top-left corner at (x, y).
    void DrawText(const std::string& text, int x, int y, unsigned format = DT_NOCLIP);

private:
    QPainter& m_painter;
    QFont m_font;
    QColor m_text = Qt::black;
    QColor m_background = Qt::white;
    int m_backgroundMode = OPAQUE;
};
