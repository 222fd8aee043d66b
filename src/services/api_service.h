#pragma once

#include "services/api_response.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// The single HTTP client of the platform. Every outcome, a lost connection included, comes back
// as an ApiResponse; nothing is thrown to the caller and nothing is retried.
class ApiService
{
public:
    using Token = std::optional<QString>;
    using Headers = QList<QPair<QString, QString>>;

    static QCoro::Task<ApiResponse> get(QString path, Token token = std::nullopt) noexcept;
    static QCoro::Task<ApiResponse> post(QString path, Json body, Token token = std::nullopt) noexcept;
    static QCoro::Task<ApiResponse> put(QString path, Json body, Token token = std::nullopt) noexcept;
    // DELETE with a JSON body ("delete" itself is a C++ keyword).
    static QCoro::Task<ApiResponse> deleteRequest(QString path, Json body, Token token = std::nullopt) noexcept;

    static QCoro::Task<ApiResponse> _request(QString method, QString path, Headers headers,
                                             std::optional<QByteArray> body) noexcept;

    // The connection client shared by every request of the run.
    static QNetworkAccessManager *httpClient();
    // Limit on opening a request (connecting and TLS, until the request is sent). 15 s by default.
    static void setOpenTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds openTimeout();
    // Limit on silence once the request is sent: a request that receives nothing at all for this
    // long fails as a lost connection. 60 s by default; a slow answer that keeps arriving is never cut.
    static void setIdleTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds idleTimeout();

    static inline const QString userAgent = QStringLiteral("Velmora-Desktop-Client/1.0.0");

private:
    static ApiResponse _processResponse(int status, const QString &bodyText) noexcept;
    // _processResponse for a body already decoded into parsed.
    static ApiResponse processDecoded(int status, const QString &bodyText, JsonParseResult parsed) noexcept;
    static QCoro::Task<ApiResponse> withBody(QString method, QString path, Json body, Token token);
};
