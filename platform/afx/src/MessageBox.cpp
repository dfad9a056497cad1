/*
 * Hands a message box to the installed service or, when there is none, logs it and answers at
 * once. AfxMessageBox goes through AfxShowMessageBox with a null owner, so the window stored by
 * setMessageBoxOwner applies to it.
 */
#include "afx/MessageBox.h"

#include "afx/CWinApp.h"
#include "yr_core/R_System.h"

namespace {

MessageBoxService* g_service = nullptr;
const void* g_owner = nullptr;

}  // namespace

MessageBoxService::~MessageBoxService() = default;

MessageBoxService* setMessageBoxService(MessageBoxService* service)
{
    MessageBoxService* before = g_service;
    g_service = service;
    return before;
}

void setMessageBoxOwner(const void* owner)
{
    g_owner = owner;
}

int AfxShowMessageBox(const void* owner, const char* text, const char* caption, UINT style)
{
    if (g_service)
        return g_service->show(owner ? owner : g_owner, text ? text : "", caption ? caption : "", style);
    // No one to ask: keep the text and take the default button.
    Sys->verbose("MESSAGE [%s]: %s\n", caption ? caption : "", text ? text : "");
    // The low four bits hold the button set, so MB_YESNO with an icon flag added still compares
    // equal to MB_YESNO.
    const UINT buttons = style & 0xF;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

int AfxMessageBox(const char* text, UINT style)
{
    const CWinApp* app = AfxGetApp();
    return AfxShowMessageBox(nullptr, text, app ? app->GetAppName() : "", style);
}
