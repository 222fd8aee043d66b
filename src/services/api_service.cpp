/*
 * Sends a request to the platform and turns the outcome into an ApiResponse. The verb methods add
 * JSON headers and the bearer token and end in _request, which checks method and address, sends
 * through one shared client, waits under two time limits and sorts the errors in a fixed order. A
 * body that decodes as UTF-8 goes on to processDecoded, which decides success from the JSON first
 * and from the HTTP status last. The client and both limits are shared by the whole process, so a
 * changed limit applies to later requests everywhere.
 */
#include "services/api_service.h"

#include "services/reply_errors.h"
#include "services/request_timeouts.h"
#include "utils/app_config.h"
#include "utils/logger.h"
#include "utils/plain_console.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

const QString kTag = QStringLiteral("API");
std::chrono::milliseconds gOpenTimeout{15000};
std::chrono::milliseconds gIdleTimeout{60000};

ApiResponse failure(const QString &message)
{
    ApiResponse response;
    response.success = false;
    response.message = message;
    return response;
}

ApiResponse requestException(const QString &reason)
{
    AppLogger::error(QStringLiteral("请求异常"), reason, kTag);
    return failure(QStringLiteral("请求失败: ") + reason);
}

bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// Disconnecting first matters: the sslErrors handler in _request refers to a local of that
// coroutine, which is gone by the time the event loop deletes the reply. deleteLater also allows
// the release to happen while the reply is still emitting the signal that resumed the coroutine.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->deleteLater();
    }
};

} // namespace

QNetworkAccessManager *ApiService::httpClient()
{
    // The pointer clears itself if the client is destroyed, and the next call then creates a new
    // one instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> client;
    if (!client) {
        client = new QNetworkAccessManager();
        // Never follow a redirect to another origin, so the bearer token stays with its server
        // and an https request is never continued over http.
        client->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return client;
}

void ApiService::setOpenTimeout(std::chrono::milliseconds timeout)
{
    gOpenTimeout = timeout;
}

std::chrono::milliseconds ApiService::openTimeout()
{
    return gOpenTimeout;
}

void ApiService::setIdleTimeout(std::chrono::milliseconds timeout)
{
    gIdleTimeout = timeout;
}

std::chrono::milliseconds ApiService::idleTimeout()
{
    return gIdleTimeout;
}

QCoro::Task<ApiResponse> ApiService::get(QString path, Token token) noexcept
{
    Headers headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    if (token)
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token});
    co_return co_await _request(QStringLiteral("GET"), path, headers, std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::post(QString path, Json body, Token token) noexcept
{
    return withBody(QStringLiteral("POST"), std::move(path), std::move(body), std::move(token));
}

QCoro::Task<ApiResponse> ApiService::put(QString path, Json body, Token token) noexcept
{
    return withBody(QStringLiteral("PUT"), std::move(path), std::move(body), std::move(token));
}

QCoro::Task<ApiResponse> ApiService::deleteRequest(QString path, Json body, Token token) noexcept
{
    return withBody(QStringLiteral("DELETE"), std::move(path), std::move(body), std::move(token));
}

QCoro::Task<ApiResponse> ApiService::withBody(QString method, QString path, Json body, Token token)
{
    Headers headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=UTF-8")}};
    if (token)
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token});
    // Compact output with non-ASCII text left as UTF-8. The replace handler turns invalid UTF-8
    // into U+FFFD, where the default handler would throw.
    const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    co_return co_await _request(method, path, headers, QByteArray::fromStdString(text));
}

QCoro::Task<ApiResponse> ApiService::_request(QString method, QString path, Headers headers,
                                              std::optional<QByteArray> body) noexcept
{
    const QUrl url(AppConfig::apiBaseUrl() + path, QUrl::TolerantMode);
    const QString urlText = QString::fromUtf8(url.toEncoded());
    PlainConsole::print(QStringLiteral("🚀 [REQUEST] ") + method + QLatin1Char(' ') + urlText);
    // Debug lines are built only where they are printed: not in a release build, which polls
    // a hundred numbers a second.
    const bool logsDebug = AppLogger::isEnabled(LogLevel::Debug);
    if (logsDebug)
        AppLogger::debug(QStringLiteral("请求: ") + method + QLatin1Char(' ') + urlText, kTag);

    // Upper-cased before the comparison and used for sending, so "get" goes out as GET while
    // "patch" is refused as PATCH.
    const QString verb = method.toUpper();
    if (verb != QLatin1String("GET") && verb != QLatin1String("POST") && verb != QLatin1String("PUT") &&
        verb != QLatin1String("DELETE"))
        co_return requestException(QStringLiteral("不支持的HTTP方法: ") + verb);
    // Refused before a request object exists, so the headers, with any token in them, are not sent
    // to an address that is not allowed.
    if (!url.isValid() || !AppConfig::isAllowedServerUrl(url))
        co_return requestException(QStringLiteral("拒绝连接非HTTPS地址: ") + urlText);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent.toUtf8());
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        body ? httpClient()->sendCustomRequest(request, verb.toLatin1(), *body)
             : httpClient()->sendCustomRequest(request, verb.toLatin1()));

    // Opening the request (connecting, TLS, sending) has a limit. Afterwards a slow answer is waited
    // for as long as it progresses, but a server that sends nothing at all for the idle limit has
    // gone silent and the request fails.
    QNetworkReply *const pending = reply.get();
    RequestTimeouts timeouts(pending, gOpenTimeout, gIdleTimeout);
    bool certificateRejected = false;
    // The handler only notes that the certificate was refused and does not ignore the errors, so
    // the handshake still fails; the flag later picks between the two SSL messages.
    QObject::connect(pending, &QNetworkReply::sslErrors, pending,
                     [&certificateRejected](const QList<QSslError> &) { certificateRejected = true; });

    if (!reply->isFinished())
        co_await qCoro(pending).waitForFinished();
    timeouts.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Expiry is tested before the reply's own error, so a request that ran out of time is reported
    // as a timeout whatever error code the reply holds.
    if (timeouts.expired() == RequestTimeouts::Expired::Open)
        co_return requestException(
            QStringLiteral("连接服务器超时（%1毫秒内未能发出请求）").arg(qint64(gOpenTimeout.count())));
    if (timeouts.expired() == RequestTimeouts::Expired::Idle) {
        const QString reason = QStringLiteral("服务器在%1秒内没有任何响应")
                                   .arg(qint64(std::chrono::duration_cast<std::chrono::seconds>(gIdleTimeout).count()));
        AppLogger::error(QStringLiteral("网络请求失败"), reason, kTag);
        co_return failure(QStringLiteral("网络连接失败: ") + reason);
    }
    if (error == QNetworkReply::SslHandshakeFailedError) {
        if (certificateRejected) {
            AppLogger::error(QStringLiteral("SSL证书验证失败"), reply->errorString(), kTag);
            co_return failure(QStringLiteral("SSL证书验证失败，请检查系统时间或网络设置"));
        }
        AppLogger::error(QStringLiteral("SSL握手失败"), reply->errorString(), kTag);
        co_return failure(QStringLiteral("SSL连接失败，请检查网络设置或联系管理员"));
    }
    // A connection closed before any answer arrived is a connection failure (reset); closed
    // while the answer was being received, it is a failed request.
    if (isConnectionError(error) || (error == QNetworkReply::RemoteHostClosedError && !statusAttribute.isValid())) {
        AppLogger::error(QStringLiteral("网络请求失败"), reply->errorString(), kTag);
        co_return failure(QStringLiteral("网络连接失败: ") + reply->errorString());
    }
    // Both tests must pass before the body is read as an answer. The status number itself is not
    // judged here, so an error status can still deliver the platform's own message.
    if (!ReplyErrors::isHttpLevel(error) || !statusAttribute.isValid())
        co_return requestException(reply->errorString());

    const int status = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    // Stateless makes a multi-byte character cut off at the end of the body count as an error
    // instead of being held back for a next chunk. The conversion runs on assignment to the
    // QString, so hasError() is meaningful only after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString bodyText = decoder(bytes);
    if (decoder.hasError())
        co_return requestException(QStringLiteral("响应内容不是有效的UTF-8文本"));

    // Decoded once, for the log line and for the envelope.
    JsonParseResult parsed = parseJson(bodyText.toStdString());
    if (logsDebug)
        AppLogger::debug(QStringLiteral("响应: ") + QString::number(status) + QLatin1Char(' ') +
                             bodyTextWithoutToken(bodyText, parsed),
                         kTag);
    co_return processDecoded(status, bodyText, std::move(parsed));
}

ApiResponse ApiService::_processResponse(int status, const QString &bodyText) noexcept
{
    return processDecoded(status, bodyText, parseJson(bodyText.toStdString()));
}

// The first rule that applies decides: empty body, undecodable text, non-object, "code",
// "success", then HTTP status. So HTTP 500 with {"code": 200} succeeds, HTTP 200 with {"code":
// 401} fails, and {"id": 7} succeeds at 201 but fails at 404.
ApiResponse ApiService::processDecoded(int status, const QString &bodyText, JsonParseResult parsed) noexcept
{
    ApiResponse response;
    response.statusCode = status;
    // success keeps its default false, so an empty body is a failure even with status 204; data
    // stays unset.
    if (bodyText.isEmpty()) {
        response.message = QStringLiteral("服务器响应为空");
        return response;
    }
    // success is reset because a bad "msg" is found only after "code" may have set it to true. The
    // raw text is stored as a JSON string, which ApiResults::read recognises and masks as plain
    // text.
    const auto parseFailure = [&](const QString &reason) {
        AppLogger::error(QStringLiteral("JSON解析失败"), reason, kTag);
        response.success = false;
        response.message = QStringLiteral("JSON解析失败: ") + reason;
        response.data = Json(bodyText.toStdString());
        return response;
    };

    if (!parsed.value)
        return parseFailure(parsed.error);
    Json decoded = std::move(*parsed.value);
    if (!decoded.is_object()) {
        response.message = QStringLiteral("响应格式错误");
        response.data = decoded;
        return response;
    }

    if (decoded.contains("code")) {
        const Json &code = decoded["code"];
        // Only a number counts: 200 succeeds, the string "200" does not.
        response.success = code.is_number() && code == 200;
        const auto msg = decoded.find("msg");
        // A null "msg" is treated like a missing one and gets the default text; an empty string is
        // kept as it is.
        if (msg != decoded.end() && !msg->is_null()) {
            if (!msg->is_string())
                return parseFailure(QStringLiteral("\"msg\" 不是文本: ") + jsonText(*msg));
            response.message = QString::fromStdString(msg->get<std::string>());
        } else {
            response.message = response.success ? QStringLiteral("请求成功") : QStringLiteral("请求失败");
        }
    } else if (decoded.contains("success")) {
        response.success = decoded["success"].is_boolean() && decoded["success"].get<bool>();
        response.message = QStringLiteral("请求成功");
    } else {
        response.success = status >= 200 && status <= 299;
        response.message = QStringLiteral("请求完成");
    }
    // Moved only now, since code and msg above point into decoded.
    response.data = std::move(decoded);
    return response;
}
