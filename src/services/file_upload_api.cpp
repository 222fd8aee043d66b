#include "services/file_upload_api.h"

#include "services/api_service.h"
#include "services/reply_errors.h"
#include "services/request_timeouts.h"
#include "utils/app_config.h"
#include "utils/logger.h"
#include "utils/plain_console.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

const QString kTag = QStringLiteral("FILE_UPLOAD");
const QString kPath = QStringLiteral("/api/v1/public/uploadFile");

ApiResult<UploadedFileData> uploadException(const QString &reason)
{
    AppLogger::error(QStringLiteral("文件上传异常"), reason, kTag);
    ApiResult<UploadedFileData> result;
    result.message = QStringLiteral("上传异常: ") + reason;
    return result;
}

// A file name as browsers put it into a quoted Content-Disposition parameter: quotes and line
// breaks (and the other control characters) percent-encoded, so that no name can end the quoted
// text or the header early. Everything else goes as UTF-8.
QByteArray quotedFileName(const QString &name)
{
    QByteArray quoted;
    for (const char c : name.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20 || byte == 0x7F)
            quoted += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            quoted += c;
    }
    return quoted;
}

QHttpPart textField(const QByteArray &name, const QByteArray &value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + name + '"');
    part.setBody(value);
    return part;
}

QString durationText(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QString::number(qint64(limit.count() / 1000)) + QStringLiteral("秒");
    return QString::number(qint64(limit.count())) + QStringLiteral("毫秒");
}

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->deleteLater();
    }
};

// The 200 answer of the platform, read the way the upload dialog expects it. Anything that is not
// an object with a text "msg" is a broken answer rather than a refusal.
ApiResult<UploadedFileData> readAnswer(int status, const QString &bodyText, const JsonParseResult &parsed)
{
    if (!parsed.value)
        return uploadException(QStringLiteral("JSON解析失败: ") + parsed.error);
    const Json &answer = *parsed.value;
    if (!answer.is_object())
        return uploadException(QStringLiteral("响应格式错误: ") + bodyTextWithoutToken(bodyText, parsed));

    ApiResult<UploadedFileData> result;
    result.statusCode = status;
    const auto code = answer.find("code");
    result.success = code != answer.end() && code->is_number() && *code == 200;
    const auto msg = answer.find("msg");
    if (msg == answer.end() || msg->is_null())
        result.message = QStringLiteral("上传完成");
    else if (msg->is_string())
        result.message = QString::fromStdString(msg->get<std::string>());
    else
        return uploadException(QStringLiteral("\"msg\" 不是文本: ") + jsonText(*msg));
    result.logText = jsonTextWithoutToken(answer);
    const auto data = answer.find("data");
    if (data != answer.end() && !data->is_null())
        result.record = UploadedFileData::fromData(*data);
    return result;
}

} // namespace

QCoro::Task<ApiResult<UploadedFileData>> FileUploadApi::uploadFile(QString filePath, QString token) noexcept
{
    const QUrl url(AppConfig::apiBaseUrl() + kPath, QUrl::TolerantMode);
    const QString urlText = QString::fromUtf8(url.toEncoded());
    PlainConsole::print(QStringLiteral("🚀 [REQUEST] POST ") + urlText);
    if (!url.isValid() || !AppConfig::isAllowedServerUrl(urlText))
        co_return uploadException(QStringLiteral("拒绝连接非HTTPS地址: ") + urlText);

    // The file is read from disk while the request is sent; the multipart owns it.
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    auto *file = new QFile(filePath, form.get());
    if (!file->open(QIODevice::ReadOnly))
        co_return uploadException(QStringLiteral("无法读取文件 ") + filePath + QStringLiteral(": ") + file->errorString());
    const QString fileName = QFileInfo(filePath).fileName();
    AppLogger::debug(QStringLiteral("上传文件: ") + fileName + QStringLiteral(" (") + QString::number(file->size()) +
                         QStringLiteral(" 字节)"),
                     kTag);

    form->append(textField("type", "1"));
    form->append(textField("since", "1"));
    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" + quotedFileName(fileName) + '"');
    filePart.setRawHeader("Content-Type", "application/octet-stream");
    filePart.setBodyDevice(file);
    form->append(filePart);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", ApiService::userAgent.toUtf8());
    request.setRawHeader("Authorization", (QStringLiteral("Bearer ") + token).toUtf8());
    request.setRawHeader("Accept", "*/*");

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(ApiService::httpClient()->post(request, form.get()));
    // The form (and the file with it) lives as long as the reply that reads it.
    form.release()->setParent(reply.get());

    // The same limits as every other request: connecting has the open limit; once bytes flow, each
    // silence (nothing sent, nothing received) has the idle limit. A slow upload that keeps moving
    // is never cut, a stalled one fails.
    QNetworkReply *const pending = reply.get();
    RequestTimeouts timeouts(pending, ApiService::openTimeout(), ApiService::idleTimeout());

    if (!reply->isFinished())
        co_await qCoro(pending).waitForFinished();
    timeouts.stop();

    if (timeouts.expired() == RequestTimeouts::Expired::Open)
        co_return uploadException(QStringLiteral("连接服务器超时（%1内未能开始上传）").arg(durationText(ApiService::openTimeout())));
    if (timeouts.expired() == RequestTimeouts::Expired::Idle)
        co_return uploadException(QStringLiteral("服务器在%1内没有任何响应").arg(durationText(ApiService::idleTimeout())));
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!ReplyErrors::isHttpLevel(error) || !statusAttribute.isValid())
        co_return uploadException(reply->errorString());

    const int status = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString bodyText = decoder(bytes);
    const JsonParseResult parsed = parseJson(bodyText.toStdString());
    AppLogger::debug(QStringLiteral("文件上传响应: ") + QString::number(status) + QStringLiteral(" - ") +
                         bodyTextWithoutToken(bodyText, parsed),
                     kTag);

    if (status != 200) {
        ApiResult<UploadedFileData> result;
        result.statusCode = status;
        result.message = QStringLiteral("上传失败: HTTP ") + QString::number(status);
        co_return result;
    }
    if (decoder.hasError())
        co_return uploadException(QStringLiteral("响应内容不是有效的UTF-8文本"));
    co_return readAnswer(status, bodyText, parsed);
}
