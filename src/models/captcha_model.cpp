/*
 * Reads a captcha answer strictly and writes it back under other names: "data" becomes "imageData"
 * and "id" becomes "captchaId", so fromJson does not read back what toJson wrote.
 */
#include "models/captcha_model.h"

#include "models/json_reader.h"

namespace {

std::optional<QString> scalarText(const Json &object, const char *member)
{
    const auto it = object.find(member);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // memberText would turn true or an array into its JSON text, so those are refused first; the
    // number 42 passes and gives "42".
    if (!it->is_string() && !it->is_number())
        throw JsonReadError(member, "文本或数字", *it);
    return memberText(object, member);
}

} // namespace

CaptchaData CaptchaData::fromJson(const Json &answer)
{
    const Json &object = JsonReader::object(answer, "captcha");
    CaptchaData captcha;
    captcha.imageData = scalarText(object, "data");
    captcha.captchaId = scalarText(object, "id");
    return captcha;
}

Json CaptchaData::toJson() const
{
    Json json = Json::object();
    json["imageData"] = imageData ? Json(imageData->toStdString()) : Json();
    json["captchaId"] = captchaId ? Json(captchaId->toStdString()) : Json();
    return json;
}
