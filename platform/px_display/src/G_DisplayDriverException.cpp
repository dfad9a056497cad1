/*
 * Turns failed DirectDraw and Direct3D calls into exceptions whose text names the call and the
 * result. G_throwDirectDrawError builds the exception from both, its constructor has G_resultName
 * translate the code, and the joined text goes to setError. The other classes here have a fixed
 * text or just their destructors.
 */
#include "px_display/G_DisplayDriverException.h"

#include <cstdio>

G_DisplayException::~G_DisplayException() = default;
G_DisplayDriverException::~G_DisplayDriverException() = default;

// A null call is stored as an empty string, since std::string must not be built from a null
// pointer.
G_DisplayDriverException_DirectDrawError::G_DisplayDriverException_DirectDrawError(const char* call, HRESULT result)
    : m_call(call ? call : ""), m_result(result)
{
    // Some call names carry their own trailing blank; the name follows after one blank.
    const bool blank = !m_call.empty() && m_call.back() == ' ';
    // "Flip" and "Flip " with DDERR_SURFACELOST both give "Flip DDERR_SURFACELOST"; an empty call
    // gives the result name alone, with no leading blank.
    setError("%s%s%s", m_call.c_str(), blank || m_call.empty() ? "" : " ", G_resultName(result).c_str());
}
G_DisplayDriverException_DirectDrawError::~G_DisplayDriverException_DirectDrawError() = default;

G_DisplayDriverException_OutOfVideoMemory::G_DisplayDriverException_OutOfVideoMemory()
{
    setError("Out of video memory");
}
G_DisplayDriverException_OutOfVideoMemory::~G_DisplayDriverException_OutOfVideoMemory() = default;

G_DisplayDriverException_WrongMode::~G_DisplayDriverException_WrongMode() = default;
G_DisplayDriverException_Failed::~G_DisplayDriverException_Failed() = default;

// Searches the table from the top and returns the first match; a code that is not listed still
// gets a text, with its value in hexadecimal.
std::string G_resultName(HRESULT result)
{
    struct Name {
        HRESULT result;
        const char* name;
    };
    // Several DirectDraw codes are defined as the general COM ones, so E_FAIL comes out as
    // DDERR_GENERIC and E_INVALIDARG as DDERR_INVALIDPARAMS.
    static const Name names[] = {
        {DD_OK, "DD_OK"},
        {DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED"},
        {DDERR_GENERIC, "DDERR_GENERIC"},
        {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY"},
        {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {DDERR_INVALIDMODE, "DDERR_INVALIDMODE"},
        {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT"},
        {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT"},
        {DDERR_NO3D, "DDERR_NO3D"},
        {DDERR_NOTFOUND, "DDERR_NOTFOUND"},
        {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY"},
        {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
        {DDERR_SURFACENOTATTACHED, "DDERR_SURFACENOTATTACHED"},
        {DDERR_WASSTILLDRAWING, "DDERR_WASSTILLDRAWING"},
        {DDERR_NOTLOCKED, "DDERR_NOTLOCKED"},
        {DDERR_NODIRECTDRAWHW, "DDERR_NODIRECTDRAWHW"},
        {D3DERR_INVALID_DEVICE, "D3DERR_INVALID_DEVICE"},
        {D3DERR_INVALIDPRIMITIVETYPE, "D3DERR_INVALIDPRIMITIVETYPE"},
        {D3DERR_INVALIDVERTEXTYPE, "D3DERR_INVALIDVERTEXTYPE"},
        {D3DERR_SCENE_IN_SCENE, "D3DERR_SCENE_IN_SCENE"},
        {D3DERR_SCENE_NOT_IN_SCENE, "D3DERR_SCENE_NOT_IN_SCENE"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
        {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
        {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG"},
        {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
        {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
        {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
        {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    };
    for (const Name& n : names)
        if (n.result == result)
            return n.name;
    // The longest text is 16 characters of prefix, 8 digits and the terminator, 25 bytes in all; a
    // longer prefix must still fit.
    char text[32];
    // HRESULT is a signed long and failure codes are negative, while %X takes an unsigned int,
    // hence the cast.
    std::snprintf(text, sizeof(text), "unknown error 0x%08X", static_cast<unsigned>(result));
    return text;
}

// The result is not tested here, so call it only after a failure: DD_OK would be raised like any
// other code.
void G_throwDirectDrawError(const char* call, HRESULT result)
{
    R_throw(G_DisplayDriverException_DirectDrawError(call, result));
}

// These lines name the same six classes whose destructors are defined above.
R_THROW_INSTANCE(G_DisplayException);
R_THROW_INSTANCE(G_DisplayDriverException);
R_THROW_INSTANCE(G_DisplayDriverException_DirectDrawError);
R_THROW_INSTANCE(G_DisplayDriverException_OutOfVideoMemory);
R_THROW_INSTANCE(G_DisplayDriverException_WrongMode);
R_THROW_INSTANCE(G_DisplayDriverException_Failed);
