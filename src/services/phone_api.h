#pragma once

#include "models/phone_info_model.h"
#include "models/phone_session_model.h"
#include "services/api_groups.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Numbers: the search that rents one, the code query, release and blacklist.
class PhoneApi
{
public:
    // Rents a number of the project, narrowed by the options given (none or "" leaves one out). An
    // answer without a readable number is a read error, logged with the answer (tokens masked).
    static QCoro::Task<ApiResult<PhoneSearchData>> searchPhone(bool connectionUsed, std::optional<QString> numbers,
                                                               std::optional<QString> operatorCode,
                                                               std::optional<QString> origin, QString projectCode,
                                                               QString token) noexcept;

    // Asks whether the SMS of number has arrived. A read error names a member of the wrong type.
    static QCoro::Task<ApiResult<PhoneCodeData>> getPhoneCode(QString number, QString projectCode,
                                                              QString token) noexcept;
    // Hands numbers of one project back to the platform.
    static QCoro::Task<ApiOutcome> releasePhones(QStringList numbers, QString projectCode, QString token) noexcept;
    // Bars numbers of one project for good.
    static QCoro::Task<ApiOutcome> blacklistPhones(QStringList numbers, QString projectCode, QString token) noexcept;

private:
    // The tests check the search path directly.
    friend class TestReceptionApi;

    static QString searchPath(bool connectionUsed, const std::optional<QString> &numbers,
                              const std::optional<QString> &operatorCode, const std::optional<QString> &origin,
                              const QString &projectCode);
};
