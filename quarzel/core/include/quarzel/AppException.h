#pragma once
// The application's exceptions. Each adds only its class identity to R_Exception; raise() gives
// it its fixed message and throws it the program's way (a pointer to the class's one static
// instance, caught as R_Exception*, never deleted).

#include "yr_core/R_Exception.h"

class AppException : public R_Exception {
public:
    ~AppException() override;
};

// kMessage is the format raise() gives the message (with the name or path where it takes one).
#define QZ_APP_EXCEPTION(Name, message, ...)            \
    class Name : public AppException {                  \
    public:                                             \
        static constexpr const char* kMessage = message; \
        ~Name() override;                               \
        [[noreturn]] static void raise(__VA_ARGS__);    \
    }

QZ_APP_EXCEPTION(AppException_CouldNotFindFile, "Could not find file %s", const char* fileName);
QZ_APP_EXCEPTION(AppException_FileNotInOriginalForm, "File %s is not in original form.", const char* fileName);
QZ_APP_EXCEPTION(AppException_CouldNotSwitchToTruecolor,
                 "Could not set the 3D-accelerator to truecolor (24 or 32) bit mode.");
QZ_APP_EXCEPTION(AppException_NotMatchingOptimization, "Could not find matching optimization.");
QZ_APP_EXCEPTION(AppException_BatchRunError, "Problem occured during batch run.");
QZ_APP_EXCEPTION(AppException_FileError, "%s is not a valid Quarzel file.", const char* path);
QZ_APP_EXCEPTION(AppException_FileWriteError, "Error writing %s file.", const char* path);
QZ_APP_EXCEPTION(AppException_FailedToCreateBumpSurface, "Failed to create bump surface.");
QZ_APP_EXCEPTION(DemoException_CouldNotLoadMusic,
                 "Unable to load %s. Make sure that your Quarzel installation is correct.", const char* fileName);
QZ_APP_EXCEPTION(DemoException_CouldNotPlayMusic,
                 "Unable to play music. Make sure that there are no other programs using audio simultaneously.");

#undef QZ_APP_EXCEPTION
