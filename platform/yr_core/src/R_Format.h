#pragma once
// printf-style formatting into a std::string of whatever length the text needs.

#include <cstdarg>
#include <string>

std::string R_formatV(const char* format, va_list args);
