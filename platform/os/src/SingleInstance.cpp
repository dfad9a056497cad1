/*
 * Lets the running instances of a program find each other and talk through a local socket per name
 * in the temp folder. The sending side connects, writes one request line ("raise", or "message N"
 * followed by N bytes) and, for a message, waits for "ok". The receiving side starts with claim(),
 * which probes the name by sending "raise" and listens only if nobody answered. From then on Qt
 * signals drive acceptConnections() and serve(), which keeps its progress for each socket in a
 * Connection.
 */
#include "os/SingleInstance.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

#include <QLocalServer>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <algorithm>

#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr const char* kSocketSuffix = ".instance";

// Asks the kernel who is at the other end of the socket. A failing query, such as one on an
// invalid descriptor, counts as a different user.
bool samePeerUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(std::string name) : m_name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    // Null unless claim() succeeded.
    if (m_server)
        m_server->close();
}

std::string SingleInstance::socketPath(const std::string& name)
{
    return File->getTempFolder() + name + kSocketSuffix;
}

// True means that something was listening at the socket; no reply is read, so it doesn't tell how
// the request was handled. claim() relies on this to detect a running instance.
bool SingleInstance::sendRequest(const std::string& name, const std::string& request)
{
    std::string path;
    try {
        path = socketPath(name);
    } catch (R_Exception*) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write((request + "\n").c_str());
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

// Goes by file names alone: "editor.instance" yields "editor" for the prefix "ed". A name may
// belong to a socket file left by an ended instance, so only connecting shows whether anyone
// answers.
std::vector<std::string> SingleInstance::findByPrefix(const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    std::string folder;
    try {
        folder = File->getTempFolder();
    } catch (R_Exception*) {
        return names;
    }
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = kSocketSuffix;
        // The size test keeps the subtraction from wrapping on short names and skips a file named
        // just like the suffix.
        if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            file.compare(0, prefix.size(), prefix) == 0)
            names.push_back(file.substr(0, file.size() - suffix.size()));
    }
    return names;
}

// False covers three cases: another instance took the "raise", the socket path could not be built,
// or listening failed. The probe must come before removeServer(), or the socket file of a live
// instance would be deleted.
bool SingleInstance::claim()
{
    if (sendRequest(m_name, "raise"))
        return false;
    std::string path;
    try {
        path = socketPath(m_name);
    } catch (R_Exception* e) {
        Sys->verbose("Single instance: %s\n", e->getErrorMessage());
        return false;
    }
    // Nobody answered: a socket file left there belongs to an instance that ended abruptly.
    QLocalServer::removeServer(QString::fromStdString(path));
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(QString::fromStdString(path))) {
        Sys->verbose("Single instance: cannot listen on %s: %s\n", path.c_str(),
                     m_server->errorString().toUtf8().constData());
        m_server.reset();
        return false;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, this, [this] { acceptConnections(); });
    return true;
}

// Until a handler is set, serve() drops every message request; a declared length above maxBytes is
// dropped before its bytes are collected.
void SingleInstance::setMessageHandler(size_t maxBytes, MessageHandler handler)
{
    m_maxMessage = maxBytes;
    m_onMessage = std::move(handler);
}

bool SingleInstance::sendMessage(const std::string& name, const std::vector<uint8_t>& message, int timeoutMs)
{
    std::string path;
    try {
        path = socketPath(name);
    } catch (R_Exception*) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // One deadline spans connecting, writing and waiting for the reply: with timeoutMs 500 and 480
    // ms gone, 20 are left. At least 1 is passed, as Qt takes -1 for waiting without end.
    const auto left = [&] { return std::max<int>(1, timeoutMs - static_cast<int>(clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(left()))
        return false;
    socket.write(("message " + std::to_string(message.size()) + "\n").c_str());
    socket.write(reinterpret_cast<const char*>(message.data()), static_cast<qint64>(message.size()));
    while (socket.bytesToWrite() > 0 && clock.elapsed() < timeoutMs) {
        if (!socket.waitForBytesWritten(left()))
            return false;
    }
    // The reply may already be buffered, so it is looked for before each wait.
    while (!socket.canReadLine() && clock.elapsed() < timeoutMs) {
        if (!socket.waitForReadyRead(left()))
            return false;
    }
    // The loop also ends when time runs out, hence the second check for a full line.
    return socket.canReadLine() && socket.readLine(kMaxRequest).trimmed() == "ok";
}

struct SingleInstance::Connection {
    QLocalSocket* socket;
    qint64 expected = -1;  // bytes of a message still to come; -1 while reading the request line
    QByteArray message;
};

void SingleInstance::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Connected before the user check so that a refused socket is deleted after its abort()
        // too.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!samePeerUser(socket->socketDescriptor())) {
            Sys->verbose("Single instance: a request from another user was refused\n");
            socket->abort();
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // The lambda's shared pointer keeps the Connection alive as long as the signal connection
        // exists. Connection holds the socket by plain pointer, so the two don't keep each other
        // alive.
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, connection] { serve(connection); });
        // A request may have come with the connection.
        serve(connection);
    }
}

// Runs again whenever bytes arrive and resumes from `expected`: negative means the request line is
// still awaited, otherwise the body is being collected.
void SingleInstance::serve(const std::shared_ptr<Connection>& connection)
{
    QLocalSocket* socket = connection->socket;
    const auto drop = [socket](const char* why) {
        Sys->verbose("Single instance: request dropped: %s\n", why);
        socket->abort();
    };
    if (connection->expected < 0) {
        if (!socket->canReadLine()) {
            // Limits what a sender can pile up without ever ending its line.
            if (socket->bytesAvailable() > kMaxRequest)
                drop("request line too long");
            return;
        }
        const QByteArray line = socket->readLine(kMaxRequest + 1).trimmed();
        if (line == "raise") {
            if (m_onRaise)
                m_onRaise();
            socket->disconnectFromServer();
            return;
        }
        bool number = false;
        // "message 12" gives 12: the first 8 characters are the word and its space. For any other
        // line `number` stays false and the request is dropped.
        const qint64 length = line.startsWith("message ") ? line.mid(8).toLongLong(&number) : -1;
        if (!number || length < 0 || !m_onMessage || static_cast<size_t>(length) > m_maxMessage) {
            drop(m_onMessage ? "unknown, malformed or oversized request" : "no messages taken");
            return;
        }
        connection->expected = length;
    }
    // Reads no more than is missing: with 10 expected and 4 held, at most 6. A length of 0 falls
    // through at once and hands over an empty message.
    connection->message += socket->read(connection->expected - connection->message.size());
    if (connection->message.size() < connection->expected)
        return;
    if (socket->bytesAvailable() > 0) {
        drop("bytes behind the message");
        return;
    }
    const std::vector<uint8_t> message(connection->message.begin(), connection->message.end());
    m_onMessage(message);
    // Sent after the handler has returned, so the time it takes counts against the sender's
    // timeout.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
}
