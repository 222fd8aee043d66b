#pragma once

#include "models/json.h"

#include <QString>

#include <optional>

// A captcha image and its id, from the answer of GET /api/v1/captcha: the image text is the
// answer's "data", the id its "id".
struct CaptchaData
{
    // Base64 text of the image, possibly in data-URI form; nothing when absent or null.
    std::optional<QString> imageData;
    // A text, or a number written with its digits; nothing when absent or null.
    std::optional<QString> captchaId;

    // Throws JsonReadError when the answer is no object or a member is neither text nor number.
    static CaptchaData fromJson(const Json &answer);
    // {"imageData": ..., "captchaId": ...} as the answer gave them.
    Json toJson() const;
};
