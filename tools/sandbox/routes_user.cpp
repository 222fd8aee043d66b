#include "captcha_image.h"
#include "routes.h"

namespace sandbox {

namespace {

void captcha(Call &call)
{
    SandboxState &state = call.state;
    std::string answer;
    if (state.nextCaptchaAnswer) {
        answer = *state.nextCaptchaAnswer;
        state.nextCaptchaAnswer.reset();
    } else if (!state.seed.captchaAnswer.empty()) {
        answer = state.seed.captchaAnswer;
    } else {
        std::uniform_int_distribution<int> digit(0, 9);
        for (int i = 0; i < 4; ++i)
            answer.push_back(static_cast<char>('0' + digit(state.random)));
    }
    const std::string id = state.randomHex(32);
    state.captchas[id] = Captcha{answer};
    Json body = Json::object();
    body["code"] = 200;
    body["msg"] = "操作成功";
    body["data"] = "data:image/png;base64," + captchaPngBase64(answer, state.random);
    body["id"] = id;
    sendJson(call.res, body);
}

void login(Call &call)
{
    SandboxState &state = call.state;
    // A captcha id is good for one attempt, right or wrong.
    const auto captcha = state.captchas.find(textMember(call.json, "uuid"));
    if (captcha == state.captchas.end()) {
        sendEnvelope(call.res, 500, "验证码已失效");
        return;
    }
    // Copied first, because erase destroys the stored answer and makes the iterator invalid.
    const std::string expected = captcha->second.answer;
    state.captchas.erase(captcha);
    if (textMember(call.json, "code") != expected) {
        sendEnvelope(call.res, 500, "验证码错误");
        return;
    }
    SandboxUser *user = state.userByName(textMember(call.json, "username"));
    // An unknown name and a wrong password get the same answer. The captcha is already spent, so
    // another try needs a new one.
    if (!user || user->password != textMember(call.json, "password")) {
        sendEnvelope(call.res, 500, "用户不存在/密码错误");
        return;
    }
    Json answer = Json::object();
    answer["code"] = 200;
    answer["msg"] = "操作成功";
    answer["token"] = state.issueToken(user->userId);
    sendJson(call.res, answer);
}

} // namespace

void registerUserRoutes(Routes &routes)
{
    routes.get("/api/v1/captcha", {}, captcha);
    routes.post("/api/v1/login", {.jsonObject = true}, login);
    routes.get("/api/v1/user", {.token = true}, [](Call &call) { sendOk(call.res, call.user->profileJson()); });
}

} // namespace sandbox
