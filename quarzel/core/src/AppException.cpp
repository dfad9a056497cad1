/*
 * Defines the application's exception classes through two macros, one for fixed messages and one
 * for messages that include a name. Each use supplies the destructor, a raise function and the
 * throw support of its class.
 */
#include "quarzel/AppException.h"

AppException::~AppException() = default;

// The message is passed as an argument to "%s", so a percent sign in it is printed as it stands.
#define QZ_DEFINE_TEXT(Name)                       \
    Name::~Name() = default;                       \
    void Name::raise()                             \
    {                                              \
        R_raise<Name>("%s", kMessage);             \
    }                                              \
    R_THROW_INSTANCE(Name)

// Here kMessage is itself the format and must have one %s for the name; a null name becomes an
// empty text.
#define QZ_DEFINE_NAMED(Name)                      \
    Name::~Name() = default;                       \
    void Name::raise(const char* name)             \
    {                                              \
        R_raise<Name>(kMessage, name ? name : ""); \
    }                                              \
    R_THROW_INSTANCE(Name)

QZ_DEFINE_NAMED(AppException_CouldNotFindFile);
QZ_DEFINE_NAMED(AppException_FileNotInOriginalForm);
QZ_DEFINE_TEXT(AppException_CouldNotSwitchToTruecolor);
QZ_DEFINE_TEXT(AppException_NotMatchingOptimization);
QZ_DEFINE_TEXT(AppException_BatchRunError);
QZ_DEFINE_NAMED(AppException_FileError);
QZ_DEFINE_NAMED(AppException_FileWriteError);
QZ_DEFINE_TEXT(AppException_FailedToCreateBumpSurface);
QZ_DEFINE_NAMED(DemoException_CouldNotLoadMusic);
QZ_DEFINE_TEXT(DemoException_CouldNotPlayMusic);
