#pragma once

#include "request_body.h"
#include "sandbox_state.h"

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

// Request bodies larger than this are refused with HTTP 413.
inline constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;
// The upload takes an image of up to 5 MiB with its form around it.
inline constexpr size_t kMaxUploadBodyBytes = 6 * 1024 * 1024;

// What a route needs before its handler runs. The prelude checks it in this order and answers the
// request itself when something is missing.
struct RouteNeeds
{
    bool token = false;      // the bearer token of a signed-in user, else "code" 401
    bool jsonObject = false; // a body that is a JSON object, else "code" 400
    size_t bodyLimit = kMaxBodyBytes;
};

// Writes one line of the sandbox's log; empty when it keeps none (--quiet, and in tests).
using LogLine = std::function<void(const std::string &)>;

// One call of a route as its handler sees it, after the prelude.
struct Call
{
    const httplib::Request &req;
    httplib::Response &res;
    SandboxState &state;
    const RequestBody &body;
    const LogLine &logLine;
    SandboxUser *user = nullptr; // the token's user, for routes that need a token
    Json json;                   // the body's object, for routes that read one

    // Adds line to the sandbox's log, when it keeps one.
    void log(const std::string &line) const
    {
        if (logLine)
            logLine(line);
    }
};

// Registers route handlers. Every request is read within its route's body limit and shown to the
// interceptor; then, with the state locked, the prelude runs and, when it lets the call through,
// the handler.
class Routes
{
public:
    using Handler = std::function<void(Call &)>;
    // Sees every request with its body, before the state is locked: records it, and answers it
    // itself (true) in place of the route.
    using Interceptor = std::function<bool(const httplib::Request &, const RequestBody &, httplib::Response &)>;

    // Handlers write to the log through log (see Call::log).
    Routes(httplib::Server &server, std::mutex &mutex, SandboxState &state, Interceptor interceptor, LogLine log = {});

    void get(const std::string &path, RouteNeeds needs, Handler handler);
    void post(const std::string &path, RouteNeeds needs, Handler handler);
    void put(const std::string &path, RouteNeeds needs, Handler handler);
    void del(const std::string &path, RouteNeeds needs, Handler handler);
    // Answers every path not registered before with "code" 404 (after reading its body within
    // the limit, so that no request is ever read whole).
    void fallback();

private:
    struct Shared
    {
        std::mutex &mutex;
        SandboxState &state;
        Interceptor interceptor;
        LogLine log;
    };

    httplib::Server::Handler withoutBody(RouteNeeds needs, Handler handler) const;
    httplib::Server::HandlerWithContentReader withBody(RouteNeeds needs, Handler handler) const;
    static void serve(const Shared &shared, const httplib::Request &req, httplib::Response &res,
                      const RequestBody &body, const RouteNeeds &needs, const Handler &handler);

    httplib::Server &_server;
    // Routes itself is short-lived; the handlers share what they need.
    std::shared_ptr<const Shared> _shared;
};

// Checks what the route needs (token, then body) and fills them into call; false when it has
// answered the request with a refusal.
bool prelude(Call &call, const RouteNeeds &needs);

// The platform's envelope: {"code", "msg", then "data" when given}.
void sendEnvelope(httplib::Response &res, int code, const std::string &msg,
                  const std::optional<Json> &data = std::nullopt);
void sendOk(httplib::Response &res, const std::optional<Json> &data = std::nullopt,
            const std::string &msg = "操作成功");
void sendJson(httplib::Response &res, const Json &body, int status = 200);
// A refusal with an HTTP error status: the envelope's "code" is the status.
void sendHttpError(httplib::Response &res, int status, const std::string &msg);
// A page object: {"list": the slice, "count": the total}.
Json pageOf(const Json &all, int pageIndex, int pageSize);
// The same with "pageIndex" and "pageSize" as asked for.
Json positionedPageOf(const Json &all, int pageIndex, int pageSize);
struct PageRequest
{
    int pageIndex = 1;
    int pageSize = 10;
};
// "pageIndex" (from 1) and "pageSize" (1 to 100) of the query; absent or unusable values take the defaults.
PageRequest pageRequest(const httplib::Request &req, int defaultPageSize);
int queryInt(const httplib::Request &req, const std::string &key, int fallback);
std::string queryText(const httplib::Request &req, const std::string &key);
// A text member, or "" when absent or of another type.
std::string textMember(const Json &object, const char *key);
// text with the ASCII letters in lower case (the rest, UTF-8 included, as it is).
std::string asciiLower(std::string text);
// An array member of texts (integers are taken as their digits); nothing when absent, empty or mixed.
std::optional<std::vector<std::string>> textList(const Json &object, const char *key);

// One file of routes per area of the platform.
void registerUserRoutes(Routes &routes);
void registerProjectRoutes(Routes &routes);
void registerPhoneRoutes(Routes &routes);
void registerDictRoutes(Routes &routes);
void registerRefundRoutes(Routes &routes);
void registerConnectionRoutes(Routes &routes);
void registerRechargeRoutes(Routes &routes);
void registerVersionRoutes(Routes &routes);

} // namespace sandbox
