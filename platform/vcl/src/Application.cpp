/*
 * Turns exceptions into messages, both while Qt delivers events and around the program's main
 * body. During events a hook, if one is set, decides whether the event loop goes on, while a
 * guarded body that throws ends with a message box and exit code 1. It also posts the refresh
 * event to windows.
 */
#include "vcl/Application.h"

#include "vcl/Prompts.h"

#include "yr_core/R_Exception.h"

#include <cstdio>
#include <exception>
#include <new>

void PostRefreshView(QObject* window)
{
    if (window)
        QCoreApplication::postEvent(window, new QEvent(RefreshViewEvent));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication* TApplication::Instance()
{
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::HandleException(const std::string& message, bool canContinue)
{
    // A hook that returns false keeps the program running; true, or no hook, ends the loop with
    // code 1.
    if (m_hook && !m_hook(message, canContinue))
        return;
    std::fprintf(stderr, "%s\n", message.c_str());
    QCoreApplication::exit(1);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (R_Exception* e) {
        HandleException(e->getErrorMessage(), true);
    } catch (const std::bad_alloc&) {
        // Must stand before std::exception, its base class, which would otherwise catch it first.
        HandleException("Out of memory.", true);
    } catch (const std::exception& e) {
        HandleException(e.what(), true);
    }
    return false;
}

int TApplication::RunGuarded(const std::function<int()>& body)
{
    QString message;
    try {
        return body();
    } catch (R_Exception* e) {
        message = QString::fromUtf8(e->getErrorMessage());
    } catch (const std::bad_alloc&) {
        message = "Out of memory.";
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    Prompts().message(nullptr, message, QCoreApplication::applicationName(), DialogButtons::Ok, DialogIcon::Error);
    return 1;
}
