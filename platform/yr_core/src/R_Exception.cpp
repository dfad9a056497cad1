/*
 * Builds the message an exception carries and defines the exception classes' destructors. Classes
 * with a fixed message set it in their constructors, and others get theirs through setError. That
 * call only gathers its arguments and passes them to setErrorV, where the text is formatted and
 * stored.
 */
#include "yr_core/R_Exception.h"

#include "R_Format.h"

R_Exception::~R_Exception() = default;

void R_Exception::setError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    setErrorV(format, args);
    va_end(args);
}

void R_Exception::setErrorV(const char* format, va_list args)
{
    m_message = R_formatV(format, args);
}

R_MemoryException::~R_MemoryException() = default;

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

// R_MemoryException has no line of its own here, unlike its allocation subclass.
R_THROW_INSTANCE(R_Exception);
R_THROW_INSTANCE(R_MemoryException_Allocation);
R_THROW_INSTANCE(R_FileException);
R_THROW_INSTANCE(R_CPUException_NoCaps);
