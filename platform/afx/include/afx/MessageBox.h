#pragma once
// Message boxes go through one replaceable service: the visual half shows real boxes, tests
// record caption and text, and until a service is installed the text goes to the log.

#include "afx/AfxTypes.h"

#include <string>

// Buttons and icons, as the framework numbers them.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBoxService {
public:
    virtual ~MessageBoxService();
    // Shows the box and returns the button that closed it. The owner is only a hint for
    // placement (null for none).
    virtual int show(const void* owner, const char* text, const char* caption, UINT style) = 0;
};

// Installs the service (none: the log stand-in); returns the one before. Not owned.
MessageBoxService* setMessageBoxService(MessageBoxService* service);
// The window the application's boxes belong to, set by the application once its main window
// exists (none before). A box shown without an owner of its own gets this one.
void setMessageBoxOwner(const void* owner);

// A box with the given caption; owner none: the application's.
int AfxShowMessageBox(const void* owner, const char* text, const char* caption, UINT style);
// A box captioned with the application's name (AfxGetApp), as the framework's own boxes are.
int AfxMessageBox(const char* text, UINT style = MB_OK);
