#pragma once
// Exceptions of the runtime and of everything built on it.
//
// Throw discipline: a throw site copies its exception into a function-static instance of the
// same class and throws a pointer to it; handlers catch R_Exception*. R_throw does exactly that,
// one static instance per class, so a handler never owns or frees what it caught.

#include <string>

class R_Exception {
public:
    R_Exception() = default;
    R_Exception(const R_Exception&) = default;
    R_Exception& operator=(const R_Exception&) = default;
    virtual ~R_Exception();

    // printf-style; replaces the previous message.
    void setError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* getErrorMessage() const { return m_message.c_str(); }

private:
    std::string m_message;
};

class R_MemoryException_Allocation : public R_Exception {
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
