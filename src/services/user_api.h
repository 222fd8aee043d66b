#pragma once

#include "services/api_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Account calls: the captcha, the login and the signed-in user's profile.
class UserApi
{
public:
    // On success with an object answer, data becomes {"imageData": answer "data", "captchaId": answer "id"}.
    static QCoro::Task<ApiResponse> getCaptcha();
    static QCoro::Task<ApiResponse> login(QString username, QString password, QString code, QString uuid);
    static QCoro::Task<ApiResponse> getUserInfo(QString token);
};
