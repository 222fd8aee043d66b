#pragma once

#include "models/captcha_model.h"
#include "models/login_model.h"
#include "models/user_model.h"
#include "services/api_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Account calls: the captcha, the login and the signed-in user's profile. None of them throws.
class UserApi
{
public:
    static QCoro::Task<ApiResult<CaptchaData>> getCaptcha() noexcept;
    static QCoro::Task<ApiResult<LoginData>> login(QString username, QString password, QString code,
                                                   QString uuid) noexcept;
    static QCoro::Task<ApiResult<UserProfile>> getUserInfo(QString token) noexcept;
};
