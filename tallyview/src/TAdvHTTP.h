#pragma once
// The HTTP client of the submission: posts a body file with the multipart content type the
// upload script expects (boundary after a comma) and reports what happens as the network
// pack's events did. A proxy is used only when given; otherwise no proxy at all, so the
// environment cannot divert the upload. Replies are read up to kMaxReplyBytes. TimeOut bounds
// the whole transfer, so a server that trickles its reply cannot hold the dialog either.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

class TAdvHTTP : public QObject {
public:
    explicit TAdvHTTP(QObject* parent = nullptr);
    ~TAdvHTTP() override;

    QString Boundary;
    int TimeOut = 60000;  // ms from the post to the complete reply
    QString FromAddress;
    QString Proxy;  // empty: no proxy
    int ProxyPort = 0;
    QString HeaderFile;  // the reply's status line and header are written here

    // The last reply.
    QByteArray Body;
    int StatusCode = 0;
    QString Status;  // the last status text

    std::function<void()> OnConnect;
    std::function<void()> OnConnectionFailed;
    std::function<void()> OnStatus;
    std::function<void()> OnSuccess;  // a complete reply with a status
    std::function<void()> OnFailure;
    std::function<void()> OnInvalidHost;
    std::function<void()> OnHostResolved;

    // Starts the post; false (nothing started) when the body file cannot be read.
    bool Post(const QUrl& url, const QString& bodyFile);
    void Abort();
    bool Busy() const { return m_reply != nullptr; }

private:
    void SetStatus(const QString& text);
    void Finished();
    void WriteHeaderFile(const QNetworkReply& reply);

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;  // while a post runs
    QTimer* m_deadline;
    bool m_tooLarge = false;
    bool m_timedOut = false;
};
