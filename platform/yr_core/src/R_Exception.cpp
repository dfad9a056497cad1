#include "yr_core/R_Exception.h"

#include <cstdarg>
#include <cstdio>

R_Exception::~R_Exception() = default;

void R_Exception::setError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        m_message = format;
    } else {
        m_message.resize(static_cast<size_t>(length));
        std::vsnprintf(m_message.data(), m_message.size() + 1, format, args);
    }
    va_end(args);
}

R_MemoryException_Allocation::R_MemoryException_Allocation()
{
    setError("Out of system memory resources");
}
R_MemoryException_Allocation::~R_MemoryException_Allocation() = default;

R_FileException::~R_FileException() = default;

R_CPUException_NoCaps::R_CPUException_NoCaps()
{
    setError("Processor has no capabilities to use these optimizations");
}
R_CPUException_NoCaps::~R_CPUException_NoCaps() = default;
