#pragma once
// One running instance per user and name. The first instance listens on a local socket in the
// user's private temporary folder (owner-only, and a connecting peer must be the same user);
// a later start finds it there and sends it a request instead of running a second copy.
//
// Requests are one line of at most kMaxRequest bytes; the only one known is "raise". Longer or
// unknown requests are dropped, so a stray client cannot make the instance do anything else.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;

class SingleInstance : public QObject {
public:
    static constexpr int kMaxRequest = 64;

    // name: the instance's name; it may hold blanks and colons but no '/'.
    explicit SingleInstance(std::string name);
    ~SingleInstance() override;

    // True when this process now is the running instance; false when another one answered
    // (it has been sent "raise") or the socket could not be made.
    bool claim();
    // Called for every "raise" that arrives while this process is the instance.
    void setRaiseHandler(std::function<void()> handler) { m_onRaise = std::move(handler); }

    // The socket's path; instances are found by it.
    static std::string socketPath(const std::string& name);
    // Sends one request to the running instance of that name; false when none answered.
    static bool sendRequest(const std::string& name, const std::string& request);
    // The names of the running instances whose name begins with prefix.
    static std::vector<std::string> findByPrefix(const std::string& prefix);

private:
    void acceptConnections();

    std::string m_name;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onRaise;
};
