/*
 * Draws text with the font, colours and background mode stored beforehand, leaving the painter's
 * own state as it was.
 */
#include "afx_widgets/CDC.h"

#include <QFontMetrics>
#include <QPainter>

void CDC::SelectFont(const char* face, int height, int weight, bool italic)
{
    m_font = QFont(QString::fromUtf8(face));
    m_font.setPixelSize(height);
    m_font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    m_font.setItalic(italic);
}

void CDC::DrawText(const std::string& text, int x, int y, unsigned)
{
    m_painter.save();
    m_painter.setFont(m_font);
    const QString shown = QString::fromUtf8(text);
    const QFontMetrics metrics(m_font);
    const QRect box(x, y, metrics.horizontalAdvance(shown), metrics.height());
    if (m_backgroundMode == OPAQUE)
        m_painter.fillRect(box, m_background);
    m_painter.setPen(m_text);
    // drawText takes the baseline: with y 10 and an ascent of 12 it is 22, which puts the text's
    // top at 10.
    m_painter.drawText(QPoint(x, y + metrics.ascent()), shown);
    m_painter.restore();
}
