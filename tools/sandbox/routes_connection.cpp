/*
 * Serves the offers of connection codes and the codes a user has joined, all kept in the shared
 * SandboxState. Handlers that change something first read the list of codes, then test the whole
 * list, and only then touch state.joined, so a refused request leaves nothing half done. A
 * refusing helper has already written the response, and its caller just returns. The entries kept
 * here also decide which numbers a phone search may pick when it asks for connections.
 */
#include "routes.h"

#include <algorithm>

namespace sandbox {

namespace {

// Reads the codes for join, toggle and leave. When textList finds no usable list, the 400 is
// already written to res, so the caller must return without answering again.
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
    // Stops at the first code that is not joined and names it in the answer; later codes are not
    // looked at.
    for (const std::string &code : codes) {
        if (!state.joinedConnection(userId, code)) {
            sendEnvelope(res, 500, "对接码 " + code + " 不存在或未加入");
            return false;
        }
    }
    return true;
}

void listOffers(Call &call)
{
    SandboxState &state = call.state;
    const PageRequest page = pageRequest(call.req, 10);
    Json all = Json::array();
    // The whole list is built before it is cut into a page, because the page also reports the
    // total.
    for (const ConnectionOffer &offer : state.connections)
        all.push_back(offer.toJson(state.joinedConnection(call.user->userId, offer.code) != nullptr));
    sendOk(call.res, positionedPageOf(all, page.pageIndex, page.pageSize), "查询成功");
}

void join(Call &call)
{
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    const SandboxUser *user = call.user;
    const auto codes = connectionCodes(call.json, res);
    if (!codes)
        return;
    // A first pass that only checks: with codes A and B where B is unknown, A is not joined
    // either. A code joined by an earlier request is refused here.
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
    // The second pass changes the state. For the list A, A the first pass finds neither joined,
    // the first turn here inserts A, and the second turn finds that entry and skips it, so one
    // entry results.
    for (const std::string &code : *codes) {
        if (state.joinedConnection(user->userId, code))
            continue; // the same code twice in one request
        JoinedConnection joined;
        joined.userId = user->userId;
        joined.connectionCode = code;
        // A new entry starts out running, so connectionPrefixes in the phone routes counts it
        // without a separate call to toggle.
        joined.status = JoinStatus::Running;
        joined.createdAt = state.nowText();
        joined.updatedAt = joined.createdAt;
        state.joined.insert(state.joined.begin(), joined); // newest first
    }
    sendOk(res, std::nullopt, "加入对接成功");
}

void listJoined(Call &call)
{
    SandboxState &state = call.state;
    const PageRequest page = pageRequest(call.req, 10);
    Json all = Json::array();
    // An entry whose offer cannot be found is left out, and so it is missing from the total too.
    for (const JoinedConnection &joined : state.joined)
        if (joined.userId == call.user->userId)
            if (const ConnectionOffer *offer = state.connectionByCode(joined.connectionCode))
                all.push_back(joined.toJson(*offer));
    sendOk(call.res, positionedPageOf(all, page.pageIndex, page.pageSize), "查询成功");
}

// "action" starts (Running) or pauses (Paused) the given joined connections.
void toggle(Call &call)
{
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    const SandboxUser *user = call.user;
    const auto codes = connectionCodes(call.json, res);
    if (!codes)
        return;
    const auto action = call.json.find("action");
    // Dereferences action, so it may be called only after the test for end() below; the order of
    // the conditions in that test matters.
    const auto is = [&action](JoinStatus status) { return *action == valueOf(status); };
    if (action == call.json.end() || !action->is_number_integer() ||
        !(is(JoinStatus::Running) || is(JoinStatus::Paused))) {
        sendEnvelope(res, 400, "参数错误：action 只能是1（开启）或2（暂停）");
        return;
    }
    // This must come before the loop below, which uses the result of joinedConnection without a
    // null check.
    if (!allJoined(state, user->userId, *codes, res))
        return;
    const JoinStatus status = is(JoinStatus::Running) ? JoinStatus::Running : JoinStatus::Paused;
    // One time for the whole request, so all entries changed together carry the same updatedAt.
    const std::string now = state.nowText();
    for (const std::string &code : *codes) {
        JoinedConnection *joined = state.joinedConnection(user->userId, code);
        joined->status = status;
        joined->updatedAt = now;
    }
    sendOk(res, std::nullopt, status == JoinStatus::Running ? "开启成功" : "暂停成功");
}

void leave(Call &call)
{
    httplib::Response &res = call.res;
    SandboxState &state = call.state;
    const auto codes = connectionCodes(call.json, res);
    // The short circuit keeps codes from being dereferenced when it is empty. In both cases the
    // refusal has been sent.
    if (!codes || !allJoined(state, call.user->userId, *codes, res))
        return;
    const int64_t userId = call.user->userId;
    // remove_if moves the kept entries forward in their old order and erase cuts off the rest, so
    // the list stays newest first. A code named twice does no harm, since entries are matched
    // against the list.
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

// These handlers use call.user without a null check, so each route has to ask for a token. The
// ones that read codes also need the JSON object, including the DELETE route, which therefore
// takes a body.
void registerConnectionRoutes(Routes &routes)
{
    routes.get("/api/v1/connection", {.token = true}, listOffers);
    routes.post("/api/v1/connection/user", {.token = true, .jsonObject = true}, join);
    routes.get("/api/v1/connection/user", {.token = true}, listJoined);
    routes.put("/api/v1/connection/user", {.token = true, .jsonObject = true}, toggle);
    routes.del("/api/v1/connection/user", {.token = true, .jsonObject = true}, leave);
}

} // namespace sandbox
