#pragma once
// The application's exceptions. Each adds only its class identity to R_Exception; raise() gives
// it its fixed message and throws it the program's way (a pointer to the class's one static
// instance, caught as R_Exception*, never deleted).

#include "yr_core/R_Exception.h"

class AppException : public R_Exception {
public:
    ~AppException() override;
};

#define QZ_APP_EXCEPTION(Name, Base, ...)      \
    class Name : public Base {                  \
    public:                                     \
        ~Name() override;                       \
        [[noreturn]] static void raise(__VA_ARGS__); \
    }

// "Could not find file %s"
QZ_APP_EXCEPTION(AppException_CouldNotFindFile, AppException, const char* fileName);
// "File %s is not in original form."
QZ_APP_EXCEPTION(AppException_FileNotInOriginalForm, AppException, const char* fileName);
// "Could not set the 3D-accelerator to truecolor (24 or 32) bit mode."
QZ_APP_EXCEPTION(AppException_CouldNotSwitchToTruecolor, AppException);
// "Could not find matching optimization."
QZ_APP_EXCEPTION(AppException_NotMatchingOptimization, AppException);
// "Problem occured during batch run."
QZ_APP_EXCEPTION(AppException_BatchRunError, AppException);
// "%s is not a valid Quarzel file."
QZ_APP_EXCEPTION(AppException_FileError, AppException, const char* path);
// "Error writing %s file."
QZ_APP_EXCEPTION(AppException_FileWriteError, AppException, const char* path);
// "Failed to create bump surface."
QZ_APP_EXCEPTION(AppException_FailedToCreateBumpSurface, AppException);
// "Unable to load %s. Make sure that your Quarzel installation is correct."
QZ_APP_EXCEPTION(DemoException_CouldNotLoadMusic, AppException, const char* fileName);
// "Unable to play music. Make sure that there are no other programs using audio simultaneously."
QZ_APP_EXCEPTION(DemoException_CouldNotPlayMusic, AppException);

#undef QZ_APP_EXCEPTION
