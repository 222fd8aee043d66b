#pragma once

#include "models/refund_model.h"
#include "services/api_result.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>

// Refund applications for received codes.
class RefundApi
{
public:
    // POST /api/v1/balance/refund with {"sessionId": sessionId, "files": [paths...]}.
    static QCoro::Task<ApiResult<RefundData>> applyRefund(QStringList files, std::int64_t sessionId,
                                                           QString token) noexcept;
};
