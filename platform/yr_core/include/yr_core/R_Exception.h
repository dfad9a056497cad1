#pragma once
// Exceptions of the runtime and of everything built on it.
//
// Throw discipline: a throw site copies its exception into a function-static instance of the
// same class and throws a pointer to it; handlers catch R_Exception*. R_throw does exactly that,
// one static instance per class, so a handler never owns or frees what it caught. R_raise is the
// usual throw site: the class, its printf-style message, thrown.
//
// A library that defines an exception class instantiates R_throw for it once (R_THROW_INSTANCE)
// and declares that to its users (R_THROW_EXTERN): the static then lives in the defining library,
// not in every plug-in that throws it, where unloading one plug-in would destroy the instance
// the others still throw.

#include <cstdarg>
#include <string>

class R_Exception {
public:
    R_Exception() = default;
    R_Exception(const R_Exception&) = default;
    // Takes over the message and state of another exception and answers this one; every throw
    // site reaches it through the copy assignment of the class it throws.
    R_Exception& assignException(const R_Exception& from)
    {
        m_message = from.m_message;
        return *this;
    }
    R_Exception& operator=(const R_Exception& from) { return assignException(from); }
    virtual ~R_Exception();

    // printf-style; replaces the previous message.
    void setError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setErrorV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    const char* getErrorMessage() const { return m_message.c_str(); }

private:
    std::string m_message;
};

class R_MemoryException : public R_Exception {
public:
    ~R_MemoryException() override;
};

class R_MemoryException_Allocation : public R_MemoryException {
public:
    R_MemoryException_Allocation();
    ~R_MemoryException_Allocation() override;
};

class R_FileException : public R_Exception {
public:
    ~R_FileException() override;
};

class R_CPUException_NoCaps : public R_Exception {
public:
    R_CPUException_NoCaps();
    ~R_CPUException_NoCaps() override;
};

template <class E>
[[noreturn]] void R_throw(const E& exception)
{
    static E instance;
    instance = exception;
    throw &instance;
}

// Throws an E whose message is the formatted text.
template <class E = R_Exception>
[[noreturn]] __attribute__((format(printf, 1, 2))) void R_raise(const char* format, ...)
{
    E exception;
    va_list args;
    va_start(args, format);
    exception.setErrorV(format, args);
    va_end(args);
    R_throw(exception);
}

#define R_THROW_EXTERN(E) extern template void R_throw<E>(const E&)
#define R_THROW_INSTANCE(E) template void R_throw<E>(const E&)

R_THROW_EXTERN(R_Exception);
R_THROW_EXTERN(R_MemoryException_Allocation);
R_THROW_EXTERN(R_FileException);
R_THROW_EXTERN(R_CPUException_NoCaps);
