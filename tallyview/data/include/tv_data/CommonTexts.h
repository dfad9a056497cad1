#pragma once
// Text helpers shared by the windows, reports and exports: printf-style formatting into a
// string, figures with units, letter-spaced titles, line wrapping, the publishing notice under
// exported results, and the dates of projects.

#include "projectfile/ValueUnits.h"

#include <cstdint>
#include <string>
#include <vector>

using TStrings = std::vector<std::string>;

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The amount divided by its unit's divisor, rounded up, grouped in thousands, a blank and the
// unit: 64 MB of bytes give "64 MB".
std::string FormatWithUnit(uint32_t typeNumber, uint32_t value);
template <class Amount, uint32_t TypeNumber>
std::string FormatWithUnit(const TypedValue<Amount, TypeNumber>& value)
{
    return FormatWithUnit(TypeNumber, static_cast<uint32_t>(value.value));
}

// "Title" becomes "T i t l e".
std::string SpacedText(const std::string& text);

// Breaks every line of at least `width` characters after a blank, the rest becoming the next
// line (and broken in its turn); a line without a usable blank stays whole. Nothing for a
// width of 4 or less.
void WrapLines(TStrings& lines, int width);

// The address of the results service (a setting); the notice names its host.
void SetResultsServiceAddress(const std::string& address);
const std::string& ResultsServiceAddress();
std::string ResultsServiceHost();
extern const char* const kTrademarkNotice;

// The notice under exported and copied results; the leading empty lines unless omitted.
void AddPublishingNotice(TStrings& lines, bool omitFirst);

// An OLE date (days since 30 December 1899, fraction = time of day) as "yyyy-MM-dd" and
// "hh:mm:ss"; empty for a value outside the years 100 to 9999.
std::string OleDateText(double oleDate);
std::string OleTimeText(double oleDate);

// Well-formed UTF-8 without NUL bytes.
bool IsCleanUtf8(const std::string& bytes);
