#pragma once
// One running instance per user and name. The first instance listens on a local socket in the
// user's private temporary folder (owner-only, and a connecting peer must be the same user);
// a later start finds it there and sends it a request instead of running a second copy.
//
// Requests are one line of at most kMaxRequest bytes: "raise", or "message <length>" followed
// by that many bytes for the instance's message handler, which the instance acknowledges with
// "ok" once handled. Longer, unknown or malformed requests, messages beyond the handler's limit
// and messages to an instance without a handler are dropped and logged, so a stray client
// cannot make the instance do anything else.

#include <QObject>

#include <functional>
#include <memory>
#include <cstdint>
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
    using MessageHandler = std::function<void(const std::vector<uint8_t>& message)>;
    // Called for every message of at most maxBytes that arrives while this process is the instance.
    void setMessageHandler(size_t maxBytes, MessageHandler handler);

    // The socket's path; instances are found by it.
    static std::string socketPath(const std::string& name);
    // Sends one request to the running instance of that name; false when none answered.
    static bool sendRequest(const std::string& name, const std::string& request);
    // Sends a message and waits at most timeoutMs for the instance to acknowledge it; false when
    // none answered or it did not acknowledge in time.
    static bool sendMessage(const std::string& name, const std::vector<uint8_t>& message, int timeoutMs);
    // The names of the running instances whose name begins with prefix.
    static std::vector<std::string> findByPrefix(const std::string& prefix);

private:
    void acceptConnections();
    struct Connection;
    void serve(const std::shared_ptr<Connection>& connection);

    std::string m_name;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onRaise;
    MessageHandler m_onMessage;
    size_t m_maxMessage = 0;
};
