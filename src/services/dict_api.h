#pragma once

#include "models/dict_model.h"
#include "services/api_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

// The platform's dictionaries of number origins (provinces) and operators.
class DictApi
{
public:
    // The options of a dictionary in the platform's order, after the option "不限制" (value "").
    // No record when the answer's "data" is not an array; a read error when one of its elements
    // is not an object.
    static QCoro::Task<ApiResult<std::vector<DictOption>>> getProvinces(QString token) noexcept;
    static QCoro::Task<ApiResult<std::vector<DictOption>>> getOperators(QString token) noexcept;

private:
    static QCoro::Task<ApiResult<std::vector<DictOption>>> getOptions(QString dictType, QString token) noexcept;
};
