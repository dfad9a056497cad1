#pragma once
// Exceptions of the display layer. G_DisplayException is the base of every display failure;
// G_DisplayDriverException and its kinds come from a display device. Thrown with R_throw
// (a pointer to a static instance), caught as a pointer.

#include <dx6/Results.h>
#include <yr_core/R_Exception.h>

#include <string>

class G_DisplayException : public R_Exception {
public:
    ~G_DisplayException() override;
};

class G_DisplayDriverException : public G_DisplayException {
public:
    ~G_DisplayDriverException() override;
};

// A DirectDraw or Direct3D call failed. The message is the call's name followed by the result's
// name, e.g. "CreateDevice DDERR_SURFACELOST".
class G_DisplayDriverException_DirectDrawError : public G_DisplayDriverException {
public:
    G_DisplayDriverException_DirectDrawError() = default;
    G_DisplayDriverException_DirectDrawError(const char* call, HRESULT result);
    ~G_DisplayDriverException_DirectDrawError() override;

    const char* getCall() const { return m_call.c_str(); }
    HRESULT getResult() const { return m_result; }

private:
    std::string m_call;
    HRESULT m_result = DD_OK;
};

// The display device has no memory left for a surface of this mode.
class G_DisplayDriverException_OutOfVideoMemory : public G_DisplayDriverException {
public:
    G_DisplayDriverException_OutOfVideoMemory();
    ~G_DisplayDriverException_OutOfVideoMemory() override;
};

// The display device does not offer the display mode asked for.
class G_DisplayDriverException_WrongMode : public G_DisplayDriverException {
public:
    ~G_DisplayDriverException_WrongMode() override;
};

// The device cannot do what was asked (the message says what).
class G_DisplayDriverException_Failed : public G_DisplayDriverException {
public:
    ~G_DisplayDriverException_Failed() override;
};

// The name of a DirectDraw/Direct3D result ("DDERR_SURFACELOST"); "unknown error 0x..." for
// codes without one.
std::string G_resultName(HRESULT result);

[[noreturn]] void G_throwDirectDrawError(const char* call, HRESULT result);

R_THROW_EXTERN(G_DisplayException);
R_THROW_EXTERN(G_DisplayDriverException);
R_THROW_EXTERN(G_DisplayDriverException_DirectDrawError);
R_THROW_EXTERN(G_DisplayDriverException_OutOfVideoMemory);
R_THROW_EXTERN(G_DisplayDriverException_WrongMode);
R_THROW_EXTERN(G_DisplayDriverException_Failed);
