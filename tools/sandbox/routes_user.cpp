#include "captcha_image.h"
#include "routes.h"

#include <algorithm>
#include <cctype>

namespace sandbox {

namespace {

std::string text(const Json &body, const char *key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

void registerUserRoutes(Routes &routes)
{
    routes.get("/api/v1/captcha", [](const httplib::Request &, httplib::Response &res, SandboxState &state) {
        std::string answer;
        if (state.nextCaptchaAnswer) {
            answer = *state.nextCaptchaAnswer;
            state.nextCaptchaAnswer.reset();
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
        sendJson(res, body);
    });

    routes.post("/api/v1/login", [](const httplib::Request &req, httplib::Response &res, SandboxState &state) {
        const Json body = jsonBody(req);
        if (!body.is_object()) {
            sendEnvelope(res, 400, "请求参数格式错误");
            return;
        }
        // A captcha id is good for one attempt, right or wrong.
        const auto captcha = state.captchas.find(text(body, "uuid"));
        if (captcha == state.captchas.end()) {
            sendEnvelope(res, 500, "验证码已失效");
            return;
        }
        const std::string expected = captcha->second.answer;
        state.captchas.erase(captcha);
        if (text(body, "code") != expected) {
            sendEnvelope(res, 500, "验证码错误");
            return;
        }
        SandboxUser *user = state.userByName(text(body, "username"));
        if (!user || user->password != text(body, "password")) {
            sendEnvelope(res, 500, "用户不存在/密码错误");
            return;
        }
        Json answer = Json::object();
        answer["code"] = 200;
        answer["msg"] = "操作成功";
        answer["token"] = state.issueToken(user->userId);
        sendJson(res, answer);
    });

    routes.get("/api/v1/user", [](const httplib::Request &req, httplib::Response &res, SandboxState &state) {
        if (SandboxUser *user = authenticate(req, res, state))
            sendOk(res, user->profileJson());
    });
}

} // namespace sandbox
