/*
 * Hands out a text one line per call, resuming at a stored offset that returns to the start once
 * the text is used up.
 */
#include "quarzel_ui/TipReader.h"

TipReader::TipReader(std::string text, size_t offset) : m_text(std::move(text)), m_offset(offset)
{
    if (m_offset > m_text.size())
        m_offset = 0;
}

std::string TipReader::next()
{
    std::string tip;
    while (m_offset < m_text.size() && tip.size() < kMaxTip) {
        const char c = m_text[m_offset++];
        if (c == '\n')
            break;
        tip += c;
    }
    if (m_offset >= m_text.size())
        m_offset = 0;
    return tip;
}
