/*
 * Builds the keyframe errors and throws them: every throw function fills an exception of its own
 * type through setError and passes it to R_throw. The two that take a format and arguments first
 * turn them into a finished string with formatted, so that setError receives the caller's text as
 * a plain %s value.
 */
#include "scene/keyframe/KF_Exception.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace KF {

KF_Exception::~KF_Exception() = default;
KF_Exception_InvalidScriptParameter::~KF_Exception_InvalidScriptParameter() = default;
KF_Exception_InvalidGeometry::~KF_Exception_InvalidGeometry() = default;
KF_Exception_InvalidFileFormat::~KF_Exception_InvalidFileFormat() = default;
KF_VUELoaderException::~KF_VUELoaderException() = default;

namespace {
// Runs vsnprintf twice, first with no buffer to learn the length, then into a string of that size.
// A failed or empty format gives an empty string.
std::string formatted(const char* format, va_list arguments)
{
    // Measuring uses up a va_list, so it works on a copy and leaves the original for the writing
    // pass.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}
} // namespace

void throwInvalidParameter(const char* nesting, const char* message)
{
    KF_Exception_InvalidScriptParameter e;
    e.setError("KF: Invalid parameter in %s: %s", nesting, message);
    R_throw(e);
}

void throwInvalidGeometry(const char* message)
{
    KF_Exception_InvalidGeometry e;
    e.setError("KF: Invalid Geometry: %s", message);
    R_throw(e);
}

void throwInvalidFileFormat(const char* file, size_t offset, const char* reason, ...)
{
    va_list arguments;
    va_start(arguments, reason);
    const std::string why = formatted(reason, arguments);
    va_end(arguments);
    // The offset is shown in hexadecimal: 255 becomes 0xFF.
    char where[32];
    std::snprintf(where, sizeof where, "0x%zX", offset);
    KF_Exception_InvalidFileFormat e;
    e.setError("KF: Invalid file format in %s at %s: %s", file, where, why.c_str());
    R_throw(e);
}

void throwVUELoader(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string message = formatted(format, arguments);
    va_end(arguments);
    KF_VUELoaderException e;
    e.setError("VUE Loader: %s", message.c_str());
    R_throw(e);
}

} // namespace KF

R_THROW_INSTANCE(KF::KF_Exception_InvalidScriptParameter);
R_THROW_INSTANCE(KF::KF_Exception_InvalidGeometry);
R_THROW_INSTANCE(KF::KF_Exception_InvalidFileFormat);
R_THROW_INSTANCE(KF::KF_VUELoaderException);
