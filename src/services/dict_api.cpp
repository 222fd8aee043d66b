/*
 * Loads a dictionary by type and returns its entries as selectable options. The two public methods
 * differ in the type they pass to getOptions, which requests it, checks the answer and converts
 * each element.
 */
#include "services/dict_api.h"

#include "models/json_reader.h"
#include "services/api_groups.h"
#include "services/api_service.h"
#include "utils/logger.h"

QCoro::Task<ApiResult<std::vector<DictOption>>> DictApi::getProvinces(QString token) noexcept
{
    AppLogger::debug(QStringLiteral("开始获取归属地列表"), QStringLiteral("DICT"));
    co_return co_await getOptions(QStringLiteral("busi_province"), token);
}

QCoro::Task<ApiResult<std::vector<DictOption>>> DictApi::getOperators(QString token) noexcept
{
    AppLogger::debug(QStringLiteral("开始获取运营商列表"), QStringLiteral("DICT"));
    co_return co_await getOptions(QStringLiteral("busi_operator"), token);
}

QCoro::Task<ApiResult<std::vector<DictOption>>> DictApi::getOptions(QString dictType, QString token) noexcept
{
    const ApiResponse response =
        co_await ApiService::get(QStringLiteral("/api/v1/dict-data/option-select?dictType=") + dictType, token);
    AppLogger::debug(QStringLiteral("获取字典数据[%1]响应: ").arg(dictType) +
                         ApiGroups::outcome(response.success, response.message),
                     QStringLiteral("DICT"));
    // Starts without a record, so the early returns below hand on just the envelope fields.
    auto result = ApiResults::withoutRecord<std::vector<DictOption>>(response);
    if (!response.success || !response.data)
        co_return result;
    // "data" that is no list leaves the record out without a read error: the caller reports the
    // platform's message for it.
    const Json &data = ApiGroups::dataOf(*response.data);
    if (!data.is_array())
        co_return result;
    try {
        // The fixed entry comes first, so an empty array still yields one option and three
        // elements yield four.
        std::vector<DictOption> options{DictOption{QStringLiteral("不限制"), QString()}};
        options.reserve(data.size() + 1);
        for (const Json &element : data)
            options.push_back(DictOption::fromJson(JsonReader::object(element, "data")));
        // Set only after the whole loop, so one bad element leaves no partial list behind.
        result.record = std::move(options);
    } catch (const std::exception &failure) {
        result.readError = QString::fromUtf8(failure.what());
    }
    co_return result;
}
