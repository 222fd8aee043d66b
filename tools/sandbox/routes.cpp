#include "routes.h"

#include <algorithm>

namespace sandbox {

httplib::Server::Handler Routes::wrap(Handler handler)
{
    // Routes itself is short-lived: the handler keeps what it needs by value or by reference to
    // the server's members.
    return [&mutex = _mutex, &state = _state, interceptor = _interceptor,
            handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (interceptor && interceptor(req, res))
            return;
        std::lock_guard lock(mutex);
        handler(req, res, state);
    };
}

void Routes::get(const std::string &path, Handler handler)
{
    _server.Get(path, wrap(std::move(handler)));
}

void Routes::post(const std::string &path, Handler handler)
{
    _server.Post(path, wrap(std::move(handler)));
}

void Routes::put(const std::string &path, Handler handler)
{
    _server.Put(path, wrap(std::move(handler)));
}

void Routes::del(const std::string &path, Handler handler)
{
    _server.Delete(path, wrap(std::move(handler)));
}

void sendJson(httplib::Response &res, const Json &body, int status)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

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

SandboxUser *authenticate(const httplib::Request &req, httplib::Response &res, SandboxState &state)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) == 0) {
        const auto found = state.tokens.find(header.substr(prefix.size()));
        if (found != state.tokens.end())
            if (SandboxUser *user = state.userById(found->second))
                return user;
    }
    sendEnvelope(res, 401, "认证失败，无法访问系统资源");
    return nullptr;
}

Json jsonBody(const httplib::Request &req)
{
    return Json::parse(req.body, nullptr, false).is_discarded() ? Json() : Json::parse(req.body);
}

int queryInt(const httplib::Request &req, const std::string &key, int fallback)
{
    if (!req.has_param(key))
        return fallback;
    try {
        return std::stoi(req.get_param_value(key));
    } catch (...) {
        return fallback;
    }
}

} // namespace sandbox
