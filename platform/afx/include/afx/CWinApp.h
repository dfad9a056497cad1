#pragma once
// The framework's application object and its message loop.
//
// Idle contract: Run() handles every waiting event first; whenever none waits it calls
// OnIdle(count), count being 0 at the first call after events and rising by one per call after
// that. TRUE from OnIdle asks to be called again at once; FALSE lets Run() sleep until the next
// event arrives. One application object exists at a time (AfxGetApp).

#include "afx/AfxTypes.h"
#include "os/ProfileStore.h"

#include <functional>
#include <memory>
#include <string>

class CWinApp {
public:
    // appName none: the application names itself later (SetAppName).
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    // Housekeeping when nothing waits; the base has none to do and returns FALSE.
    virtual BOOL OnIdle(long count);
    // Its result is the program's exit code.
    virtual int ExitInstance() { return m_exitCode; }

    // InitInstance, the message loop until PostQuitMessage, then ExitInstance. Needs a
    // QCoreApplication (or a GUI one). A failed InitInstance goes straight to ExitInstance.
    int Run();
    // Ends the message loop once the current event or idle call returns.
    void PostQuitMessage(int exitCode);
    bool isQuitPosted() const { return m_quitPosted; }
    // An event source beside Qt's (the display window), polled once per pass of Run before
    // Qt's events; it answers true when it handled an event. None: Qt's events only.
    void setEventPump(std::function<bool()> pump) { m_eventPump = std::move(pump); }
    // Help for the current context; the base has none.
    virtual void WinHelp() {}

    const char* GetAppName() const { return m_appName.c_str(); }
    void SetAppName(const char* name) { m_appName = name ? name : ""; }

    // Profile: the settings store of the registry key and the application name. Without an
    // installed store, SetRegistryKey opens the QSettings store of the key.
    void SetRegistryKey(const char* key);
    const std::string& GetRegistryKey() const { return m_registryKey; }
    // Tests install a memory store; the application owns it.
    void setProfileStore(std::unique_ptr<ProfileStore> store) { m_profile = std::move(store); }
    ProfileStore* getProfileStore() const { return m_profile.get(); }
    // Without a store the reads give the default and the writes fail.
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = "") const;
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);

private:
    std::string m_appName;
    std::string m_registryKey;
    std::unique_ptr<ProfileStore> m_profile;
    bool m_quitPosted = false;
    int m_exitCode = 0;
    std::function<bool()> m_eventPump;
};

// The application object; none while none exists.
CWinApp* AfxGetApp();
