/*
 * Sends the account requests through ApiService and hands each response to ApiResults::read with a
 * callback that parses the answer into its type. Login and profile then log an outcome line from
 * the result, while the captcha sets the result's log text inside its callback.
 */
#include "services/user_api.h"

#include "services/api_service.h"
#include "utils/logger.h"

namespace {

// Uses only the success flag and the message, for example "成功 - ok", so the parsed data stays out
// of the debug log.
template <typename T> QString outcome(const ApiResult<T> &result)
{
    return (result.success ? QStringLiteral("成功") : QStringLiteral("失败")) + QStringLiteral(" - ") + result.message;
}

} // namespace

QCoro::Task<ApiResult<CaptchaData>> UserApi::getCaptcha() noexcept
{
    const ApiResponse response = co_await ApiService::get(QStringLiteral("/api/v1/captcha"));
    co_return ApiResults::read<CaptchaData>(response, [](const Json &answer, ApiResult<CaptchaData> &result) {
        if (answer.is_object()) {
            // Logged as the image record the captcha box reads: the image and the id.
            Json record = Json::object();
            // An absent key is recorded as null; contains is asked first because the answer is
            // const and indexing cannot add the key.
            record["imageData"] = answer.contains("data") ? answer["data"] : Json();
            record["captchaId"] = answer.contains("id") ? answer["id"] : Json();
            result.logText = jsonTextWithoutToken(record);
        }
        return CaptchaData::fromJson(answer);
    });
}

QCoro::Task<ApiResult<LoginData>> UserApi::login(QString username, QString password, QString code,
                                                 QString uuid) noexcept
{
    Json body = Json::object();
    // toStdString gives UTF-8, the encoding JSON text needs.
    body["username"] = username.toStdString();
    body["password"] = password.toStdString();
    body["code"] = code.toStdString();
    body["uuid"] = uuid.toStdString();
    const ApiResponse response = co_await ApiService::post(QStringLiteral("/api/v1/login"), std::move(body));
    auto result = ApiResults::read<LoginData>(
        response, [](const Json &answer, ApiResult<LoginData> &) { return LoginData::fromJson(answer); });
    AppLogger::debug(QStringLiteral("登录响应: ") + outcome(result), QStringLiteral("LOGIN"));
    co_return result;
}

// The token is taken by value so that the coroutine's frame holds it while the request is
// suspended, even if the caller's string is gone by then.
QCoro::Task<ApiResult<UserProfile>> UserApi::getUserInfo(QString token) noexcept
{
    const ApiResponse response = co_await ApiService::get(QStringLiteral("/api/v1/user"), token);
    auto result = ApiResults::read<UserProfile>(
        response, [](const Json &answer, ApiResult<UserProfile> &) { return UserProfile::fromAnswer(answer); });
    AppLogger::debug(QStringLiteral("获取用户信息响应: ") + outcome(result), QStringLiteral("USER"));
    co_return result;
}
