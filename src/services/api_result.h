#pragma once

#include "services/api_response.h"
#include "utils/logger.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>

// What an API group hands to a screen: the outcome and message of the request and the record read
// from its answer by the record's own model. Screens never see the envelope or a JSON value.
template <typename T> struct ApiResult
{
    bool success = false;
    QString message;
    std::optional<int> statusCode;
    // The record; nothing when the request failed or its answer could not be read.
    std::optional<T> record;
    // The request succeeded but its answer did not hold a readable record: why (a member of the
    // wrong type, a value that is not an object, ...).
    std::optional<QString> readError;
    // The answer's record as a log line may show it (tokens masked), "null" without one.
    // ApiResults::read writes it only where debug lines are printed (not in a release build).
    QString logText = QStringLiteral("null");

    // The request succeeded and carried an answer (readable or not).
    bool answered() const { return success && (record || readError); }
};

namespace ApiResults {

// The envelope fields of response, without a record.
template <typename T> ApiResult<T> withoutRecord(const ApiResponse &response)
{
    ApiResult<T> result;
    result.success = response.success;
    result.message = response.message;
    result.statusCode = response.statusCode;
    return result;
}

// An answer as a log line may show it (tokens masked). An undecodable body is kept as its raw
// text, which may still carry a token.
inline QString answerText(const Json &answer)
{
    return answer.is_string() ? bodyTextWithoutToken(QString::fromStdString(answer.get<std::string>()))
                              : jsonTextWithoutToken(answer);
}

// The typed result of response: on success with an answer, the record is read(answer, result)
// (read may fill in logText); a read that throws leaves the record out and sets readError.
template <typename T, typename Read> ApiResult<T> read(const ApiResponse &response, Read read)
{
    ApiResult<T> result = withoutRecord<T>(response);
    // Masking and writing out the answer for a line nobody prints would cost every request.
    if (response.data && AppLogger::isEnabled(LogLevel::Debug))
        result.logText = answerText(*response.data);
    if (!response.success || !response.data)
        return result;
    try {
        result.record = read(*response.data, result);
    } catch (const std::exception &e) {
        result.readError = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace ApiResults
