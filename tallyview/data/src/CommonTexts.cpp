/*
 * Gathers text helpers: printf-style formatting, values with units, line wrapping, the publishing
 * notice, OLE dates as text and a check of UTF-8 bytes. The notice takes its host from the service
 * address, which is shared state that SetResultsServiceAddress can replace. Both date functions
 * rest on splitOleDate and give an empty text for a date it refuses.
 */
#include "tv_data/CommonTexts.h"

#include "tv_data/FormatFloat.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

// Formats twice, first to learn the length and then into a string of that size. A formatting error
// gives an empty string.
std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up its argument list, so the second needs a copy taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra byte is for the terminating zero, which falls on the string's own terminator.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// Rounds up to whole units: with a divisor of 1000, a value of 1500 shows as 2.
std::string FormatWithUnit(uint32_t typeNumber, uint32_t value)
{
    const ValueUnit& unit = valueUnitTable.at(typeNumber);
    return FormatFloat("#,###,##0", std::ceil(static_cast<double>(value) / unit.divisor)) + " " + unit.unit;
}

std::string SpacedText(const std::string& text)
{
    std::string spaced;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0)
            spaced += ' ';
        spaced += text[i];
    }
    return spaced;
}

// Breaks after the last blank within the width and inserts the rest as the next line, which the
// loop then wraps in turn. At width 10, "alpha beta gamma" becomes "alpha ", "beta " and "gamma";
// the blank stays on the upper line.
void WrapLines(TStrings& lines, int width)
{
    if (width <= 4)
        return;
    const size_t w = static_cast<size_t>(width);
    for (size_t index = 0; index < lines.size(); ++index) {
        // A copy, because the insertion below may move the strings of the list.
        const std::string line = lines[index];
        if (line.size() < w)
            continue;
        // Positions are 1-based: the character at position p is line[p - 1].
        size_t position = w;
        while (position > 1 && line[position - 1] != ' ')
            --position;
        // A blank in the first two places is no useful break, so the first one from the width
        // onwards is taken, and the upper line comes out longer than the width.
        if (position < 3) {
            position = w;
            while (line[position - 1] != ' ' && position < line.size())
                ++position;
            // No blank before the last character: the line stays whole.
            if (position >= line.size())
                continue;
        }
        lines[index] = line.substr(0, position);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, line.substr(position));
    }
}

namespace {
std::string g_resultsService = "https://results.quarzel.example";
}

const char* const kTrademarkNotice = "Quarzel is a trademark of Korvanta Corporation.";

void SetResultsServiceAddress(const std::string& address)
{
    g_resultsService = address;
}

const std::string& ResultsServiceAddress()
{
    return g_resultsService;
}

std::string ResultsServiceHost()
{
    std::string host = g_resultsService;
    // The scheme has to go first, since its colon would otherwise end the host in the next step.
    if (const size_t scheme = host.find("://"); scheme != std::string::npos)
        host.erase(0, scheme + 3);
    if (const size_t end = host.find_first_of("/:?#"); end != std::string::npos)
        host.erase(end);
    return host;
}

void AddPublishingNotice(TStrings& lines, bool omitFirst)
{
    // The two empty lines set the notice apart from text already in the list.
    if (!omitFirst) {
        lines.emplace_back();
        lines.emplace_back();
    }
    lines.push_back("The results are created with Quarzel(tm) 99 (" + ResultsServiceHost() +
                    "). Tests are performed without independent verification by Korvanta Corporation and "
                    "that Korvanta Corporation makes no representations or warranties as to the result of "
                    "the test. All products used in the test were shipping versions available to the "
                    "general public.");
    lines.emplace_back(kTrademarkNotice);
}

namespace {
constexpr double kLastOleDay = 2958465.0;  // 31 December 9999
constexpr double kFirstOleDay = -657434.0;  // 1 January 100
constexpr int64_t kMillisecondsPerDay = 86400000;

struct OleParts {
    int64_t day;  // days since 30 December 1899
    int64_t millisecond;
};

// Splits a date into whole days and milliseconds of the day. For -1.25 that is day -1 and 21600000
// ms, which is 06:00 on 29 December 1899.
bool splitOleDate(double oleDate, OleParts& parts)
{
    // NaN and infinity are refused before the conversion to an integer, which is undefined for
    // them. The day of slack at both ends is settled by the exact test on the last line.
    if (!std::isfinite(oleDate) || oleDate > kLastOleDay + 1 || oleDate < kFirstOleDay - 1)
        return false;
    // Negative dates count their days backwards but their time of day forwards.
    const double day = std::trunc(oleDate);
    parts.day = static_cast<int64_t>(day);
    parts.millisecond = std::llround(std::fabs(oleDate - day) * kMillisecondsPerDay);
    if (parts.millisecond >= kMillisecondsPerDay) {
        parts.millisecond -= kMillisecondsPerDay;
        parts.day += oleDate < 0 ? -1 : 1;
    }
    return parts.day >= kFirstOleDay && parts.day <= kLastOleDay;
}
}

std::string OleDateText(double oleDate)
{
    OleParts parts;
    if (!splitOleDate(oleDate, parts))
        return {};
    // Days since 1 March 0000 of the proleptic Gregorian calendar.
    const int64_t z = parts.day - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years start in March here, so the leap day comes last and the month lengths follow one
    // formula. Day 306 gives mp 10 and so January.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t dayOfMonth = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year: 369 + 1600 + 1 is 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return FormatText("%04lld-%02lld-%02lld", static_cast<long long>(year), static_cast<long long>(month),
                      static_cast<long long>(dayOfMonth));
}

std::string OleTimeText(double oleDate)
{
    OleParts parts;
    if (!splitOleDate(oleDate, parts))
        return {};
    // Milliseconds are cut off, not rounded, so the clock does not show a second that has not been
    // reached.
    const int64_t seconds = parts.millisecond / 1000;
    return FormatText("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

// Accepts well-formed UTF-8 without zero bytes; an empty string passes.
bool IsCleanUtf8(const std::string& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t code;
        // Lead bytes C0 and C1 could only begin overlong forms, so the range starts at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond the last plane.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
