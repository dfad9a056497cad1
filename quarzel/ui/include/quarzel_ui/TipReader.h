#pragma once
// The tips of the opening screen: a text of any bytes, one tip per line. A line ends at a line
// feed (a carriage return before it stays in the tip); a line longer than kMaxTip is shown in
// pieces of kMaxTip characters. The offset is the position of the next tip; it wraps to the
// start at the end of the text, and an offset beyond the text starts at the first tip.
// Free of Qt, so the fuzzing build can take it alone.

#include <cstddef>
#include <string>

class TipReader {
public:
    static constexpr size_t kMaxTip = 1000;

    TipReader(std::string text, size_t offset);

    // The tip at the offset; the offset moves past it.
    std::string next();
    size_t offset() const { return m_offset; }

private:
    std::string m_text;
    size_t m_offset;
};
