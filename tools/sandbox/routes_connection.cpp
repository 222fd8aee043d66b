#include "routes.h"

#include <algorithm>

namespace sandbox {

namespace {

std::optional<std::vector<std::string>> connectionCodes(const Json &body, httplib::Response &res)
{
    auto codes = textList(body, "connectionCodes");
    if (!codes)
        sendEnvelope(res, 400, "参数错误：connectionCodes 不能为空");
    return codes;
}

// Answers the refusal and gives false when one of the codes is not among the user's joined ones.
bool allJoined(SandboxState &state, int64_t userId, const std::vector<std::string> &codes, httplib::Response &res)
{
    for (const std::string &code : codes) {
        if (!state.joinedConnection(userId, code)) {
            sendEnvelope(res, 500, "对接码 " + code + " 不存在或未加入");
            return false;
        }
    }
    return true;
}

void listOffers(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    SandboxUser *user = authenticate(req, res, state);
    if (!user)
        return;
    const PageRequest page = pageRequest(req, 10);
    Json all = Json::array();
    for (const ConnectionOffer &offer : state.connections)
        all.push_back(offer.toJson(state.joinedConnection(user->userId, offer.code) != nullptr));
    sendOk(res, positionedPageOf(all, page.pageIndex, page.pageSize), "查询成功");
}

void join(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    SandboxUser *user = authenticate(req, res, state);
    if (!user)
        return;
    const std::optional<Json> body = objectBody(req, res);
    if (!body)
        return;
    const auto codes = connectionCodes(*body, res);
    if (!codes)
        return;
    for (const std::string &code : *codes) {
        if (!state.connectionByCode(code)) {
            sendEnvelope(res, 500, "对接码 " + code + " 不存在");
            return;
        }
        if (state.joinedConnection(user->userId, code)) {
            sendEnvelope(res, 500, "您已经加入过对接码 " + code);
            return;
        }
    }
    for (const std::string &code : *codes) {
        if (state.joinedConnection(user->userId, code))
            continue; // the same code twice in one request
        JoinedConnection joined;
        joined.userId = user->userId;
        joined.connectionCode = code;
        joined.status = 1;
        joined.createdAt = nowText();
        joined.updatedAt = joined.createdAt;
        state.joined.insert(state.joined.begin(), joined); // newest first
    }
    sendOk(res, std::nullopt, "加入对接成功");
}

void listJoined(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    SandboxUser *user = authenticate(req, res, state);
    if (!user)
        return;
    const PageRequest page = pageRequest(req, 10);
    Json all = Json::array();
    for (const JoinedConnection &joined : state.joined)
        if (joined.userId == user->userId)
            if (const ConnectionOffer *offer = state.connectionByCode(joined.connectionCode))
                all.push_back(joined.toJson(*offer));
    sendOk(res, positionedPageOf(all, page.pageIndex, page.pageSize), "查询成功");
}

// "action" 1 starts, 2 pauses the given joined connections.
void toggle(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    SandboxUser *user = authenticate(req, res, state);
    if (!user)
        return;
    const std::optional<Json> body = objectBody(req, res);
    if (!body)
        return;
    const auto codes = connectionCodes(*body, res);
    if (!codes)
        return;
    const auto action = body->find("action");
    if (action == body->end() || !action->is_number_integer() || (*action != 1 && *action != 2)) {
        sendEnvelope(res, 400, "参数错误：action 只能是1（开启）或2（暂停）");
        return;
    }
    if (!allJoined(state, user->userId, *codes, res))
        return;
    const int64_t status = action->get<int64_t>();
    const std::string now = nowText();
    for (const std::string &code : *codes) {
        JoinedConnection *joined = state.joinedConnection(user->userId, code);
        joined->status = status;
        joined->updatedAt = now;
    }
    sendOk(res, std::nullopt, status == 1 ? "开启成功" : "暂停成功");
}

void leave(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    SandboxUser *user = authenticate(req, res, state);
    if (!user)
        return;
    const std::optional<Json> body = objectBody(req, res);
    if (!body)
        return;
    const auto codes = connectionCodes(*body, res);
    if (!codes || !allJoined(state, user->userId, *codes, res))
        return;
    const int64_t userId = user->userId;
    state.joined.erase(std::remove_if(state.joined.begin(), state.joined.end(),
                                      [&](const JoinedConnection &joined) {
                                          return joined.userId == userId &&
                                                 std::find(codes->begin(), codes->end(), joined.connectionCode) !=
                                                     codes->end();
                                      }),
                       state.joined.end());
    sendOk(res, std::nullopt, "退出对接成功");
}

} // namespace

void registerConnectionRoutes(Routes &routes)
{
    routes.get("/api/v1/connection", listOffers);
    routes.post("/api/v1/connection/user", join);
    routes.get("/api/v1/connection/user", listJoined);
    routes.put("/api/v1/connection/user", toggle);
    routes.del("/api/v1/connection/user", leave);
}

} // namespace sandbox
