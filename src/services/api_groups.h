#pragma once

#include "services/api_result.h"

#include <QString>

// Shared by the API groups.
namespace ApiGroups {

// "成功" or "失败", " - " and the message: the outcome part of every response log line.
QString outcome(bool success, const QString &message);

// The answer's member "data" when the answer is an object (null when it has none); otherwise the
// answer itself, as the groups' read operations hand it on.
const Json &dataOf(const Json &answer);

// A URI component as the platform expects it: UTF-8, percent-encoded except for letters, digits
// and - _ . ! ~ * ' ( ).
QString encodeComponent(const QString &text);

} // namespace ApiGroups

// The result of a write whose answer carries nothing the client reads.
struct NoRecord
{
};
using ApiOutcome = ApiResult<NoRecord>;
