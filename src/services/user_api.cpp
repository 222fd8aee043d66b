#include "services/user_api.h"

#include "services/api_service.h"
#include "utils/logger.h"

namespace {

QString outcome(const ApiResponse &response)
{
    return (response.success ? QStringLiteral("成功") : QStringLiteral("失败")) + QStringLiteral(" - ") +
           response.message;
}

} // namespace

QCoro::Task<ApiResponse> UserApi::getCaptcha()
{
    ApiResponse response = co_await ApiService::get(QStringLiteral("/api/v1/captcha"));
    if (response.success && response.data && response.data->is_object()) {
        const Json &answer = *response.data;
        Json record = Json::object();
        record["imageData"] = answer.contains("data") ? answer["data"] : Json();
        record["captchaId"] = answer.contains("id") ? answer["id"] : Json();
        response.data = std::move(record);
    }
    co_return response;
}

QCoro::Task<ApiResponse> UserApi::login(QString username, QString password, QString code, QString uuid)
{
    Json body = Json::object();
    body["username"] = username.toStdString();
    body["password"] = password.toStdString();
    body["code"] = code.toStdString();
    body["uuid"] = uuid.toStdString();
    const ApiResponse response = co_await ApiService::post(QStringLiteral("/api/v1/login"), std::move(body));
    AppLogger::debug(QStringLiteral("登录响应: ") + outcome(response), QStringLiteral("LOGIN"));
    co_return response;
}

QCoro::Task<ApiResponse> UserApi::getUserInfo(QString token)
{
    const ApiResponse response = co_await ApiService::get(QStringLiteral("/api/v1/user"), token);
    AppLogger::debug(QStringLiteral("获取用户信息响应: ") + outcome(response), QStringLiteral("USER"));
    co_return response;
}
