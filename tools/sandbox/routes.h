#pragma once

#include "sandbox_state.h"

#include <httplib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

// Registers route handlers that run with the state locked.
class Routes
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &, SandboxState &)>;
    // Runs before every handler without the lock; true means it has answered the request itself.
    using Interceptor = std::function<bool(const httplib::Request &, httplib::Response &)>;

    Routes(httplib::Server &server, std::mutex &mutex, SandboxState &state, Interceptor interceptor)
        : _server(server)
        , _mutex(mutex)
        , _state(state)
        , _interceptor(std::move(interceptor))
    {}

    void get(const std::string &path, Handler handler);
    void post(const std::string &path, Handler handler);
    void put(const std::string &path, Handler handler);
    void del(const std::string &path, Handler handler);

private:
    httplib::Server::Handler wrap(Handler handler);

    httplib::Server &_server;
    std::mutex &_mutex;
    SandboxState &_state;
    Interceptor _interceptor;
};

// The platform's envelope: {"code", "msg", then "data" when given}.
void sendEnvelope(httplib::Response &res, int code, const std::string &msg,
                  const std::optional<Json> &data = std::nullopt);
void sendOk(httplib::Response &res, const std::optional<Json> &data = std::nullopt,
            const std::string &msg = "操作成功");
void sendJson(httplib::Response &res, const Json &body, int status = 200);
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
// The signed-in user of the request's bearer token; answers "code" 401 and returns null otherwise.
SandboxUser *authenticate(const httplib::Request &req, httplib::Response &res, SandboxState &state);
// The request body as JSON, or null when it is none.
Json jsonBody(const httplib::Request &req);
int queryInt(const httplib::Request &req, const std::string &key, int fallback);
std::string queryText(const httplib::Request &req, const std::string &key);
// The sandbox's own address as the request reached it (its Host header), for links that the client opens.
std::string publicBaseUrl(const httplib::Request &req, const SandboxState &state);
// The request body when it is a JSON object; otherwise answers "code" 400 and returns nothing.
std::optional<Json> objectBody(const httplib::Request &req, httplib::Response &res);
// A text member, or "" when absent or of another type.
std::string textMember(const Json &object, const char *key);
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
