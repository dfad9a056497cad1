#include "os/SingleInstance.h"

#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr const char* kSocketSuffix = ".instance";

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
    if (m_server)
        m_server->close();
}

std::string SingleInstance::socketPath(const std::string& name)
{
    return File->getTempFolder() + name + kSocketSuffix;
}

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
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = kSocketSuffix;
        if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            file.compare(0, prefix.size(), prefix) == 0)
            names.push_back(file.substr(0, file.size() - suffix.size()));
    }
    return names;
}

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

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!samePeerUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        const auto handle = [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequest)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxRequest + 1).trimmed();
            if (line == "raise" && m_onRaise)
                m_onRaise();
            socket->disconnectFromServer();
        };
        QObject::connect(socket, &QLocalSocket::readyRead, this, handle);
        // A request may have come with the connection.
        handle();
    }
}
