#pragma once

#include <QString>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// The HTTP client of the update flow, separate from the platform's API client: one per operation,
// closed with it. Every request it starts has 15 seconds to establish its connection (TCP and
// TLS; UpdaterSystem::connectTimeout); once the request has gone out, the answer is waited for
// without a limit. Certificates are
// verified normally; a rejected certificate is logged and fails the request.
class UpdateHttpClient
{
public:
    // The tag of the update flow's log lines.
    static inline const QString tag = QStringLiteral("UPDATER");

    explicit UpdateHttpClient(std::chrono::milliseconds connectTimeout);
    ~UpdateHttpClient();

    UpdateHttpClient(const UpdateHttpClient &) = delete;
    UpdateHttpClient &operator=(const UpdateHttpClient &) = delete;

    QNetworkAccessManager *manager() const { return _manager; }
    std::chrono::milliseconds connectTimeout() const { return _connectTimeout; }

    // Starts a GET of url without headers of its own. The reply belongs to the client. Redirects
    // are followed only to addresses the update flow accepts (isAllowedUrl).
    QNetworkReply *get(const QUrl &url);
    // True when reply was given up because its connection was not established in time.
    static bool connectionTimedOut(const QNetworkReply *reply);
    // True when the address may be asked or downloaded from: https, or http on a loopback host.
    static bool isAllowedUrl(const QUrl &address);

private:
    QNetworkAccessManager *_manager = nullptr; // owned; deleted later by the destructor
    std::chrono::milliseconds _connectTimeout;
};
