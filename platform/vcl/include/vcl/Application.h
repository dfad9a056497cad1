#pragma once
// The application object: an exception that escapes a handler reaches one hook instead of
// ending the program, and windows ask to be rebuilt by posting a message to themselves.

#include <QApplication>
#include <QEvent>

#include <functional>
#include <string>

// Posted (never sent) to a window so that it rebuilds its contents after the current message.
constexpr int UM_REFRESHVIEW = 0x100E;
const QEvent::Type RefreshViewEvent = static_cast<QEvent::Type>(QEvent::User + UM_REFRESHVIEW);
void PostRefreshView(QObject* window);

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Called with the exception's text and whether it may be continued (an access violation
    // may not); true ends the program.
    using ExceptionHook = std::function<bool(const std::string& message, bool canContinue)>;
    void SetExceptionHook(ExceptionHook hook) { m_hook = std::move(hook); }
    // Reports an exception as the hook does; without a hook the program ends.
    void HandleException(const std::string& message, bool canContinue);

    bool notify(QObject* receiver, QEvent* event) override;

    static TApplication* Instance();

    // Runs the program's start-up and message loop inside one exception guard: an exception
    // that leaves them is shown in the standard error box, captioned with the application's
    // name, and gives exit status 1.
    static int RunGuarded(const std::function<int()>& body);

private:
    ExceptionHook m_hook;
};
