#include "services/update_http_client.h"

#include "utils/app_config.h"
#include "utils/logger.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace {

const char *const kConnectTimedOut = "velmoraConnectTimedOut";

// "CN=example.com, O=Example" for the log line of a rejected certificate.
QString subjectText(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return QStringLiteral("(无证书)");
    QStringList parts;
    const QList<QByteArray> attributes = certificate.subjectInfoAttributes();
    for (const QByteArray &attribute : attributes)
        parts << QString::fromLatin1(attribute) + QLatin1Char('=') +
                     certificate.subjectInfo(attribute).join(QLatin1Char('+'));
    return parts.isEmpty() ? certificate.subjectDisplayName() : parts.join(QStringLiteral(", "));
}

} // namespace

UpdateHttpClient::UpdateHttpClient(std::chrono::milliseconds connectTimeout)
    : _manager(new QNetworkAccessManager())
    , _connectTimeout(connectTimeout)
{}

UpdateHttpClient::~UpdateHttpClient()
{
    if (!_manager)
        return;
    // Closing the client ends whatever it still has running; nobody waits for those any more.
    const auto replies = _manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        reply->disconnect();
        if (reply->isRunning())
            reply->abort();
    }
    // Later: the caller may be running inside one of its replies' signals.
    _manager->deleteLater();
}

QNetworkReply *UpdateHttpClient::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = _manager->get(request);

    // The limit covers establishing the connection only: it ends once the request has gone out
    // (or anything of the answer has come back).
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kConnectTimedOut, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::readyRead, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, connectTimer, &QTimer::stop);
    connectTimer->start(_connectTimeout);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowedUrl(target)) {
            emit reply->redirectAllowed();
            return;
        }
        AppLogger::warning(QStringLiteral("拒绝重定向到非HTTPS地址: ") + target.toString(QUrl::RemoveUserInfo), tag);
        reply->abort();
    });
    // Certificates are verified by Qt; a rejected one is only logged here, and the request fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        QSslCertificate certificate;
        for (const QSslError &error : errors) {
            if (!error.certificate().isNull()) {
                certificate = error.certificate();
                break;
            }
        }
        if (certificate.isNull())
            certificate = reply->sslConfiguration().peerCertificate();
        const QUrl url = reply->url();
        const int port = url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
        AppLogger::error(QStringLiteral("SSL证书验证失败: ") + url.host() + QLatin1Char(':') + QString::number(port),
                         subjectText(certificate), tag);
    });
    return reply;
}

bool UpdateHttpClient::connectionTimedOut(const QNetworkReply *reply)
{
    return reply->property(kConnectTimedOut).toBool();
}

bool UpdateHttpClient::isAllowedUrl(const QUrl &address)
{
    return address.isValid() && AppConfig::isAllowedServerUrl(QString::fromUtf8(address.toEncoded()));
}
