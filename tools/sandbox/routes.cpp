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
    page.pageSize = queryInt(req, "pageSize", defaultPageSize);
    if (page.pageSize < 1 || page.pageSize > 100)
        page.pageSize = defaultPageSize;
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

std::string queryText(const httplib::Request &req, const std::string &key)
{
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

std::string publicBaseUrl(const httplib::Request &req, const SandboxState &state)
{
    const std::string host = req.get_header_value("Host");
    const auto scheme = state.baseUrl.find("://");
    if (host.empty() || scheme == std::string::npos || host.find_first_of("/\\?#@ ") != std::string::npos)
        return state.baseUrl;
    return state.baseUrl.substr(0, scheme) + "://" + host;
}

std::optional<Json> objectBody(const httplib::Request &req, httplib::Response &res)
{
    Json body = jsonBody(req);
    if (!body.is_object()) {
        sendEnvelope(res, 400, "请求参数格式错误");
        return std::nullopt;
    }
    return body;
}

std::string textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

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
        return std::stoi(req.get_param_value(key));
    } catch (...) {
        return fallback;
    }
}

} // namespace sandbox
