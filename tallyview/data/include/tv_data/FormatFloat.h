#pragma once
// Number formats of the class library as far as the program uses them: "0", "0.00", "#,##0",
// "#,###,##0", "#,###,##0.0" and "#,##0.0 %". A ',' in the integer part groups thousands, the
// '0's behind the '.' give the decimals, anything after the pattern is copied as it stands.
// The separators are fixed (',' groups, '.' decimals) whatever the user's locale.

#include <string>

std::string FormatFloat(const char* format, double value);
