/*
 * Runs one HTTP post at a time on Qt's network manager and turns its signals into the owner's
 * callbacks. m_reply doubles as the busy mark: Post sets it, and Finished or Abort clears it
 * before the reply goes to deleteLater. The size limit and the deadline both end a post by
 * aborting the reply, which leads to Finished, where two flags tell these ends apart from network
 * errors. Finished runs one outcome callback per post; Abort runs none.
 */
#include "TAdvHTTP.h"

#include "tv_data/Submission.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

TAdvHTTP::TAdvHTTP(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        // Set before abort, which can emit finished before it returns; Finished reads the flag to
        // report a time-out and not a network error.
        m_timedOut = true;
        m_reply->abort();  // finishes the reply, which reports the time-out
    });
}

TAdvHTTP::~TAdvHTTP()
{
    Abort();
}

void TAdvHTTP::SetStatus(const QString& text)
{
    Status = text;
    if (OnStatus)
        OnStatus();
}

bool TAdvHTTP::Post(const QUrl& url, const QString& bodyFile)
{
    QFile file(bodyFile);
    if (m_reply || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray body = file.readAll();
    Body.clear();
    StatusCode = 0;
    m_tooLarge = false;
    m_timedOut = false;
    m_manager->setProxy(Proxy.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy)
                                        : QNetworkProxy(QNetworkProxy::HttpProxy, Proxy, static_cast<quint16>(ProxyPort)));
    QNetworkRequest request(url);
    request.setRawHeader("Content-type", ("multipart/form-data, boundary=" + Boundary).toLatin1());
    const QString from = QString::fromStdString(WithoutLineBreaks(FromAddress.toStdString()));
    if (!from.isEmpty())
        request.setRawHeader("From", from.toUtf8());
    m_reply = m_manager->post(request, body);
    connect(m_reply, &QNetworkReply::socketStartedConnecting, this, [this] {
        if (OnHostResolved)
            OnHostResolved();
        if (OnConnect)
            OnConnect();
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // readAll drains the reply, so Finished appends just what is left. The size is checked
        // after the append, so Body can briefly pass the limit by one chunk until Finished clears
        // it.
        Body += m_reply->readAll();
        if (static_cast<size_t>(Body.size()) > kMaxReplyBytes) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] { Finished(); });
    m_deadline->start(TimeOut);
    SetStatus("Posting to " + url.host());
    return true;
}

void TAdvHTTP::Abort()
{
    if (!m_reply)
        return;
    m_deadline->stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // Disconnecting first keeps the finished signal of the abort away from Finished, so no
    // callback reaches an owner that is being destroyed.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TAdvHTTP::Finished()
{
    m_deadline->stop();
    QNetworkReply* reply = m_reply;
    // Cleared before the callbacks run, so Busy is false inside them and a callback may start the
    // next post. The local pointer stays usable because deleteLater waits for the event loop.
    m_reply = nullptr;
    reply->deleteLater();
    if (!m_tooLarge && reply->isOpen())
        Body += reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    StatusCode = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    // Errors of the reply's content or of the server still come with a complete reply.
    const bool replied = status.isValid() && !m_tooLarge && !m_timedOut &&
                         (error == QNetworkReply::NoError ||
                          (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownServerError));
    // OnSuccess means that a reply arrived, not that the upload was accepted: a 404 has an error
    // inside the range above and ends here with StatusCode 404.
    if (replied) {
        WriteHeaderFile(*reply);
        SetStatus(QString::number(StatusCode) + " " +
                  reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        if (OnSuccess)
            OnSuccess();
        return;
    }
    Body.clear();
    if (m_timedOut) {
        SetStatus("Timed out - no complete reply within " + QString::number(TimeOut / 1000.0) + " s");
        if (OnFailure)
            OnFailure();
        return;
    }
    if (error == QNetworkReply::HostNotFoundError || error == QNetworkReply::ProxyNotFoundError) {
        SetStatus(reply->errorString());
        if (OnInvalidHost)
            OnInvalidHost();
        return;
    }
    if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::ProxyConnectionRefusedError) {
        SetStatus(reply->errorString());
        if (OnConnectionFailed)
            OnConnectionFailed();
        return;
    }
    SetStatus(m_tooLarge ? QString("Reply too large") : reply->errorString());
    if (OnFailure)
        OnFailure();
}

void TAdvHTTP::WriteHeaderFile(const QNetworkReply& reply)
{
    if (HeaderFile.isEmpty())
        return;
    QByteArray text = "HTTP/1.1 " + QByteArray::number(StatusCode) + " " +
                      reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray() + "\r\n";
    for (const QNetworkReply::RawHeaderPair& header : reply.rawHeaderPairs())
        text += header.first + ": " + header.second + "\r\n";
    // QSaveFile replaces the target at commit, so readers find the old file or a complete new one,
    // not half a header.
    QSaveFile file(HeaderFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}
