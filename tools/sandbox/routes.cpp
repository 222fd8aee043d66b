/*
 * Registers the sandbox's HTTP routes and gives them one common path: read the body, let the
 * interceptor answer first, refuse bad bodies, lock the state, check token and JSON, then run the
 * route's handler. Handlers therefore run one at a time and find the checks they asked for in
 * RouteNeeds already passed. The remaining functions build the answers and read parameters
 * leniently, falling back to defaults or empty values. Failures travel in two ways: sendHttpError
 * sets the HTTP status, while sendEnvelope puts the code into the JSON body only.
 */
#include "routes.h"

#include "json_decoding.h"

#include <algorithm>

namespace sandbox {

// The registered lambdas share ownership of Shared, so they do not depend on this Routes object
// staying alive. The mutex is only referred to and must outlive them.
Routes::Routes(httplib::Server &server, std::mutex &mutex, SandboxState &state, Interceptor interceptor, LogLine log)
    : _server(server)
    , _shared(std::make_shared<const Shared>(Shared{mutex, state, std::move(interceptor), std::move(log)}))
{}

void Routes::serve(const Shared &shared, const httplib::Request &req, httplib::Response &res, const RequestBody &body,
                   const RouteNeeds &needs, const Handler &handler)
{
    // A true result means the interceptor has answered. It runs before the body checks, so it also
    // sees refused requests, and before the lock, so it does not hold the mutex here.
    if (shared.interceptor && shared.interceptor(req, body, res))
        return;
    if (body.tooLarge) {
        sendHttpError(res, 413, "请求内容过大");
        return;
    }
    if (body.unreadable) {
        sendHttpError(res, 400, "请求内容无法读取");
        return;
    }
    // Held until the handler returns. A handler must not lock this mutex again, as std::mutex is
    // not recursive.
    std::lock_guard lock(shared.mutex);
    Call call{.req = req,
              .res = res,
              .state = shared.state,
              .body = body,
              .logLine = shared.log,
              .user = nullptr,
              .json = Json()};
    // When prelude returns false it has already written the answer.
    if (prelude(call, needs))
        handler(call);
}

// The empty body counts as accepted. Its text is no JSON, though, so a route registered this way
// must not ask for jsonObject: prelude would refuse each request with 400.
httplib::Server::Handler Routes::withoutBody(RouteNeeds needs, Handler handler) const
{
    return
        [shared = _shared, needs, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
            serve(*shared, req, res, RequestBody{}, needs, handler);
        };
}

httplib::Server::HandlerWithContentReader Routes::withBody(RouteNeeds needs, Handler handler) const
{
    return [shared = _shared, needs, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res,
                                                                   const httplib::ContentReader &reader) {
        // The body is read while the arguments are evaluated, before serve takes the lock, so a
        // slow upload does not hold up other requests.
        serve(*shared, req, res, readBody(req, res, reader, needs.bodyLimit), needs, handler);
    };
}

void Routes::get(const std::string &path, RouteNeeds needs, Handler handler)
{
    _server.Get(path, withoutBody(needs, std::move(handler)));
}

void Routes::post(const std::string &path, RouteNeeds needs, Handler handler)
{
    _server.Post(path, withBody(needs, std::move(handler)));
}

void Routes::put(const std::string &path, RouteNeeds needs, Handler handler)
{
    _server.Put(path, withBody(needs, std::move(handler)));
}

void Routes::del(const std::string &path, RouteNeeds needs, Handler handler)
{
    _server.Delete(path, withBody(needs, std::move(handler)));
}

// Must be called after the other routes are registered: httplib takes the first pattern that
// matches, and ".*" matches any path. Unknown paths still pass through serve, so the interceptor
// sees them too.
void Routes::fallback()
{
    const std::string anyPath = ".*";
    const auto missing = [](Call &call) { sendHttpError(call.res, 404, "接口不存在"); };
    _server.Get(anyPath, withoutBody({}, missing));
    _server.Post(anyPath, withBody({}, missing));
    _server.Put(anyPath, withBody({}, missing));
    _server.Patch(anyPath, withBody({}, missing));
    _server.Delete(anyPath, withBody({}, missing));
}

namespace {

// The signed-in user of the request's bearer token, or null.
SandboxUser *tokenUser(const httplib::Request &req, SandboxState &state)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // Searching backwards from position 0 tests the start of the header only. The scheme is
    // compared exactly, so "bearer x" counts as not signed in.
    if (header.rfind(prefix, 0) != 0)
        return nullptr;
    const auto found = state.tokens.find(header.substr(prefix.size()));
    return found != state.tokens.end() ? state.userById(found->second) : nullptr;
}

} // namespace

// The token comes first: a request without a valid one gets 401 even if its JSON is broken too.
// call.user is set only for routes that need a token, and call.json stays null unless jsonObject
// was asked for.
bool prelude(Call &call, const RouteNeeds &needs)
{
    if (needs.token) {
        call.user = tokenUser(call.req, call.state);
        if (!call.user) {
            sendEnvelope(call.res, 401, "认证失败，无法访问系统资源");
            return false;
        }
    }
    if (needs.jsonObject) {
        std::optional<Json> decoded = decodeJson(call.body.text);
        if (!decoded || !decoded->is_object()) {
            sendEnvelope(call.res, 400, "请求参数格式错误");
            return false;
        }
        call.json = std::move(*decoded);
    }
    return true;
}

// Strings in body must be valid UTF-8, because dump() throws on other bytes.
void sendJson(httplib::Response &res, const Json &body, int status)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Leaves the HTTP status at sendJson's default, so clients must look at "code". Without data the
// member is left out rather than sent as null.
void sendEnvelope(httplib::Response &res, int code, const std::string &msg, const std::optional<Json> &data)
{
    Json body = Json::object();
    body["code"] = code;
    body["msg"] = msg;
    if (data)
        body["data"] = *data;
    sendJson(res, body);
}

void sendOk(httplib::Response &res, const std::optional<Json> &data, const std::string &msg)
{
    sendEnvelope(res, 200, msg, data);
}

void sendHttpError(httplib::Response &res, int status, const std::string &msg)
{
    Json body = Json::object();
    body["code"] = status;
    body["msg"] = msg;
    sendJson(res, body, status);
}

// pageIndex counts from 1, and lower values act as 1. With 25 elements, page 3 of size 10 starts
// at 20 and holds elements 20 to 24. "count" is the total, 25, also for a page past the end, whose
// list is empty.
Json pageOf(const Json &all, int pageIndex, int pageSize)
{
    Json page = Json::object();
    Json list = Json::array();
    const int size = static_cast<int>(all.size());
    const int from = std::max(0, (std::max(1, pageIndex) - 1) * std::max(1, pageSize));
    for (int i = from; i < size && i < from + std::max(1, pageSize); ++i)
        list.push_back(all[static_cast<size_t>(i)]);
    page["list"] = std::move(list);
    page["count"] = size;
    return page;
}

// Echoes index and size as passed in, not as pageOf corrected them; pageRequest gives values that
// need no correction.
Json positionedPageOf(const Json &all, int pageIndex, int pageSize)
{
    Json page = pageOf(all, pageIndex, pageSize);
    page["pageIndex"] = pageIndex;
    page["pageSize"] = pageSize;
    return page;
}

PageRequest pageRequest(const httplib::Request &req, int defaultPageSize)
{
    PageRequest page;
    page.pageIndex = queryInt(req, "pageIndex", 1);
    if (page.pageIndex < 1)
        page.pageIndex = 1;
    // A size outside 1 to 100 is replaced by the default, not clamped: 500 with a default of 10
    // gives 10.
    page.pageSize = queryInt(req, "pageSize", defaultPageSize);
    if (page.pageSize < 1 || page.pageSize > 100)
        page.pageSize = defaultPageSize;
    return page;
}

std::string queryText(const httplib::Request &req, const std::string &key)
{
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

std::string asciiLower(std::string text)
{
    // Changes A to Z alone and ignores the locale, so the bytes of multi-byte UTF-8 characters
    // stay intact.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

std::string textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// All or nothing: [12, "a"] gives "12" and "a", but one fraction, null or nested value voids the
// whole list. An empty array counts as missing.
std::optional<std::vector<std::string>> textList(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->empty())
        return std::nullopt;
    std::vector<std::string> texts;
    for (const Json &element : *it) {
        if (element.is_string())
            texts.push_back(element.get<std::string>());
        else if (element.is_number_integer())
            texts.push_back(element.dump());
        else
            return std::nullopt;
    }
    return texts;
}

int queryInt(const httplib::Request &req, const std::string &key, int fallback)
{
    if (!req.has_param(key))
        return fallback;
    try {
        // std::stoi reads leading digits, so "12abc" gives 12; text without a number or out of
        // int's range throws and yields the fallback.
        return std::stoi(req.get_param_value(key));
    } catch (...) {
        return fallback;
    }
}

} // namespace sandbox
