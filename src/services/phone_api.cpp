#include "services/phone_api.h"

#include "services/api_service.h"
#include "utils/logger.h"

namespace {

// For number 123 and project 7 with the key "numbers" this gives
// {"numbers":["123"],"projectCode":"7"}. The key is a parameter because the code query spells it
// differently.
Json numbersBody(const QStringList &numbers, const QString &projectCode, const char *numbersKey)
{
    // Created as an array from the start, so an empty list is sent as [] and not as null.
    Json list = Json::array();
    for (const QString &number : numbers)
        list.push_back(number.toStdString());
    Json body = Json::object();
    body[numbersKey] = std::move(list);
    body["projectCode"] = projectCode.toStdString();
    return body;
}

} // namespace

// Project "A&B" with origin "x", no other option and connectionUsed false gives
// /api/v1/phone/search?projectCode=A%26B&origin=x&connectionUsed=false. An option that is absent
// or empty is left out, whereas projectCode and connectionUsed are sent every time.
QString PhoneApi::searchPath(bool connectionUsed, const std::optional<QString> &numbers,
                             const std::optional<QString> &operatorCode, const std::optional<QString> &origin,
                             const QString &projectCode)
{
    // Every value is a URI component: a code holding "&" or "#" must not end the query early.
    using ApiGroups::encodeComponent;
    QString path = QStringLiteral("/api/v1/phone/search?projectCode=") + encodeComponent(projectCode);
    if (origin && !origin->isEmpty())
        path += QStringLiteral("&origin=") + encodeComponent(*origin);
    if (operatorCode && !operatorCode->isEmpty())
        path += QStringLiteral("&operator=") + encodeComponent(*operatorCode);
    path += QStringLiteral("&connectionUsed=") + (connectionUsed ? QStringLiteral("true") : QStringLiteral("false"));
    if (numbers && !numbers->isEmpty())
        path += QStringLiteral("&numbers=") + encodeComponent(*numbers);
    return path;
}

QCoro::Task<ApiResult<PhoneSearchData>> PhoneApi::searchPhone(bool connectionUsed, std::optional<QString> numbers,
                                                              std::optional<QString> operatorCode,
                                                              std::optional<QString> origin, QString projectCode,
                                                              QString token) noexcept
{
    const ApiResponse response =
        co_await ApiService::get(searchPath(connectionUsed, numbers, operatorCode, origin, projectCode), token);
    AppLogger::debug(QStringLiteral("获取手机号响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("PHONE"));
    auto result = ApiResults::read<PhoneSearchData>(response, [](const Json &answer, ApiResult<PhoneSearchData> &) {
        return PhoneSearchData::fromData(ApiGroups::dataOf(answer));
    });
    // The platform may have rented and charged a number all the same: the answer stays in the log,
    // where the user can find the number.
    if (result.readError)
        AppLogger::error(QStringLiteral("获取手机号响应无法读取"),
                         QStringLiteral("响应: ") + ApiResults::answerText(*response.data) + QStringLiteral(", Error: ") +
                             *result.readError,
                         QStringLiteral("PHONE"));
    co_return result;
}

QCoro::Task<ApiResult<PhoneCodeData>> PhoneApi::getPhoneCode(QString number, QString projectCode,
                                                             QString token) noexcept
{
    // JSON keys are case-sensitive: this request uses "Numbers", release and blacklist use
    // "numbers", so the spellings are not interchangeable.
    Json body = numbersBody(QStringList{number}, projectCode, "Numbers");
    const ApiResponse response = co_await ApiService::post(QStringLiteral("/api/v1/phone/code"), std::move(body), token);
    // Once a second for every waiting number: the line is built only where it is printed.
    if (AppLogger::isEnabled(LogLevel::Debug))
        AppLogger::debug(QStringLiteral("查询验证码响应: ") + ApiGroups::outcome(response.success, response.message),
                         QStringLiteral("PHONE_CODE"));
    co_return ApiResults::read<PhoneCodeData>(
        response, [](const Json &answer, ApiResult<PhoneCodeData> &) { return PhoneCodeData::fromAnswer(answer); });
}

// Takes a list, so the same call serves a single number and a batch; all numbers in it must belong
// to the one projectCode. The answer counts for the list as a whole, with no result per number.
QCoro::Task<ApiOutcome> PhoneApi::releasePhones(QStringList numbers, QString projectCode, QString token) noexcept
{
    Json body = numbersBody(numbers, projectCode, "numbers");
    const ApiResponse response = co_await ApiService::post(QStringLiteral("/api/v1/phone/release"), std::move(body), token);
    AppLogger::debug(QStringLiteral("释放手机号响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("PHONE_RELEASE"));
    co_return ApiResults::withoutRecord<NoRecord>(response);
}

// Sends the same body as releasePhones(); only the path tells the platform to bar the numbers
// instead of taking them back.
QCoro::Task<ApiOutcome> PhoneApi::blacklistPhones(QStringList numbers, QString projectCode, QString token) noexcept
{
    Json body = numbersBody(numbers, projectCode, "numbers");
    const ApiResponse response = co_await ApiService::post(QStringLiteral("/api/v1/phone/black"), std::move(body), token);
    AppLogger::debug(QStringLiteral("拉黑手机号响应: ") + ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("PHONE_BLACKLIST"));
    co_return ApiResults::withoutRecord<NoRecord>(response);
}
