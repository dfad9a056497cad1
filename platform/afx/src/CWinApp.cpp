/*
 * Keeps the global application pointer, runs the message loop and passes profile calls to the
 * installed store. Run alternates between handling events, calling OnIdle and sleeping in Qt's
 * dispatcher, until PostQuitMessage sets the flag that the loop tests.
 */
#include "afx/CWinApp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(const char* appName) : m_appName(appName ? appName : "")
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    // Destroying an older object must not clear the pointer to a newer one.
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

BOOL CWinApp::OnIdle(long)
{
    return FALSE;
}

int CWinApp::Run()
{
    // Cleared before InitInstance, so a quit posted there is kept and the loop is never entered.
    m_quitPosted = false;
    if (!InitInstance())
        return ExitInstance();

    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    long idleCount = 0;
    while (!m_quitPosted) {
        // Every waiting event first (posted ones included); an event ends the idle streak.
        QCoreApplication::sendPostedEvents();
        const bool pumped = m_eventPump && m_eventPump();
        // processEvents stands first in the condition so that Qt's events are handled even when
        // the pump already had one.
        if (dispatcher->processEvents(QEventLoop::AllEvents) || pumped) {
            idleCount = 0;
            continue;
        }
        // A quit posted during event handling skips the idle call. TRUE from OnIdle starts another
        // pass, with the count one higher.
        if (m_quitPosted || OnIdle(idleCount++))
            continue;
        // Nothing to do until the next event.
        idleCount = 0;
        // OnIdle may itself have posted the quit, and then no wait should begin.
        if (!m_quitPosted)
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return ExitInstance();
}

void CWinApp::PostQuitMessage(int exitCode)
{
    m_exitCode = exitCode;
    m_quitPosted = true;
    // Ends a wait in progress, so Run sees the flag without needing another event.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void CWinApp::SetRegistryKey(const char* key)
{
    m_registryKey = key ? key : "";
    // A store already present stays, even under a new key. A new one takes the application name as
    // it stands now, so SetAppName belongs before this call.
    if (!m_profile)
        m_profile = makeSettingsProfileStore(m_registryKey, m_appName);
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const
{
    // A negative value wraps in the unsigned result: -1 comes back as 4294967295.
    return static_cast<UINT>(m_profile ? m_profile->getInt(section, entry, defaultValue) : defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    return m_profile && m_profile->writeInt(section, entry, value) ? TRUE : FALSE;
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) const
{
    const std::string fallback = defaultValue ? defaultValue : "";
    return m_profile ? m_profile->getString(section, entry, fallback) : fallback;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    return m_profile && m_profile->writeString(section, entry, value ? value : "") ? TRUE : FALSE;
}
