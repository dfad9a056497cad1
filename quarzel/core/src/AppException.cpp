#include "quarzel/AppException.h"

AppException::~AppException() = default;

// Each format is a literal at its use, so the compiler checks it against the argument.
#define QZ_DEFINE_TEXT(Name, text)       \
    Name::~Name() = default;             \
    void Name::raise()                   \
    {                                    \
        Name e;                          \
        e.setError("%s", text);          \
        R_throw(e);                      \
    }                                    \
    template void R_throw<Name>(const Name&)

#define QZ_DEFINE_NAMED(Name, format)    \
    Name::~Name() = default;             \
    void Name::raise(const char* name)   \
    {                                    \
        Name e;                          \
        e.setError(format, name ? name : ""); \
        R_throw(e);                      \
    }                                    \
    template void R_throw<Name>(const Name&)

QZ_DEFINE_NAMED(AppException_CouldNotFindFile, "Could not find file %s");
QZ_DEFINE_NAMED(AppException_FileNotInOriginalForm, "File %s is not in original form.");
QZ_DEFINE_TEXT(AppException_CouldNotSwitchToTruecolor,
               "Could not set the 3D-accelerator to truecolor (24 or 32) bit mode.");
QZ_DEFINE_TEXT(AppException_NotMatchingOptimization, "Could not find matching optimization.");
QZ_DEFINE_TEXT(AppException_BatchRunError, "Problem occured during batch run.");
QZ_DEFINE_NAMED(AppException_FileError, "%s is not a valid Quarzel file.");
QZ_DEFINE_NAMED(AppException_FileWriteError, "Error writing %s file.");
QZ_DEFINE_TEXT(AppException_FailedToCreateBumpSurface, "Failed to create bump surface.");
QZ_DEFINE_NAMED(DemoException_CouldNotLoadMusic,
                "Unable to load %s. Make sure that your Quarzel installation is correct.");
QZ_DEFINE_TEXT(DemoException_CouldNotPlayMusic,
               "Unable to play music. Make sure that there are no other programs using audio simultaneously.");
