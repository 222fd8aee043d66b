#pragma once

#include "sandbox_state.h"

#include <httplib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace sandbox {

// Registers route handlers that run with the state locked.
class Routes
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &, SandboxState &)>;
    // Runs before every handler without the lock; true means it has answered the request itself.
    using Interceptor = std::function<bool(const httplib::Request &, httplib::Response &)>;

    Routes(httplib::Server &server, std::mutex &mutex, SandboxState &state, Interceptor interceptor)
        : _server(server), _mutex(mutex), _state(state), _interceptor(std::move(interceptor))
    {
    }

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
void sendOk(httplib::Response &res, const std::optional<Json> &data = std::nullopt, const std::string &msg = "操作成功");
void sendJson(httplib::Response &res, const Json &body, int status = 200);
// A page object: {"list": the slice, "count": the total}.
Json pageOf(const Json &all, int pageIndex, int pageSize);
// The signed-in user of the request's bearer token; answers "code" 401 and returns null otherwise.
SandboxUser *authenticate(const httplib::Request &req, httplib::Response &res, SandboxState &state);
// The request body as JSON, or null when it is none.
Json jsonBody(const httplib::Request &req);
int queryInt(const httplib::Request &req, const std::string &key, int fallback);

// One file of routes per area of the platform.
void registerUserRoutes(Routes &routes);

} // namespace sandbox
