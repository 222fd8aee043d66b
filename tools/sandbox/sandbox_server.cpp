#include "sandbox_server.h"

#include "routes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sandbox {

namespace {

std::string key(const std::string &method, const std::string &path)
{
    return method + " " + path;
}

} // namespace

std::string RecordedRequest::header(const std::string &name) const
{
    for (const auto &[headerName, value] : headers)
        if (headerName.size() == name.size() &&
            std::equal(headerName.begin(), headerName.end(), name.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    return {};
}

Json RecordedRequest::json() const
{
    Json parsed = Json::parse(body, nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

SandboxServer::SandboxServer(ServerOptions options)
    : _options(std::move(options))
    , _state(_options.seed)
{}

SandboxServer::~SandboxServer()
{
    stop();
}

std::string SandboxServer::baseUrl() const
{
    return std::string(_options.tls ? "https" : "http") + "://" + _options.host + ":" + std::to_string(_port);
}

bool SandboxServer::bind()
{
    if (_options.tls)
        _server = std::make_unique<httplib::SSLServer>(_options.tls->certificatePath.c_str(),
                                                       _options.tls->privateKeyPath.c_str());
    else
        _server = std::make_unique<httplib::Server>();
    if (!_server->is_valid())
        return false;
    _server->set_keep_alive_timeout(2);
    installRoutes();
    if (_options.port == 0)
        _port = _server->bind_to_any_port(_options.host);
    else
        _port = _server->bind_to_port(_options.host, _options.port) ? _options.port : -1;
    if (_port <= 0)
        return false;
    std::lock_guard lock(_stateMutex);
    _state.baseUrl = baseUrl();
    return true;
}

bool SandboxServer::start()
{
    if (!bind())
        return false;
    _thread = std::thread([this] { serve(); });
    // stop() only ends a server that is already running; give it a moment to get there.
    for (int i = 0; i < 5000 && !_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool SandboxServer::serve()
{
    return _server && _server->listen_after_bind();
}

void SandboxServer::interrupt()
{
    if (_server)
        _server->stop();
}

void SandboxServer::stop()
{
    {
        std::lock_guard lock(_stopMutex);
        _stopping = true;
    }
    _stopSignal.notify_all();
    if (_server)
        _server->stop();
    if (_thread.joinable())
        _thread.join();
}

bool SandboxServer::waitUnlessStopping(std::chrono::milliseconds delay)
{
    std::unique_lock lock(_stopMutex);
    return !_stopSignal.wait_for(lock, delay, [this] { return _stopping; });
}

void SandboxServer::setOverride(const std::string &method, const std::string &path, Override answer)
{
    std::lock_guard lock(_hookMutex);
    _overrides[key(method, path)] = std::move(answer);
}

void SandboxServer::clearOverride(const std::string &method, const std::string &path)
{
    std::lock_guard lock(_hookMutex);
    _overrides.erase(key(method, path));
}

void SandboxServer::clearOverrides()
{
    std::lock_guard lock(_hookMutex);
    _overrides.clear();
}

std::vector<RecordedRequest> SandboxServer::requests() const
{
    std::lock_guard lock(_hookMutex);
    return _requests;
}

std::vector<RecordedRequest> SandboxServer::requestsTo(const std::string &method, const std::string &path) const
{
    std::vector<RecordedRequest> matching;
    for (RecordedRequest &request : requests())
        if (request.method == method && request.path == path)
            matching.push_back(std::move(request));
    return matching;
}

void SandboxServer::clearRequests()
{
    std::lock_guard lock(_hookMutex);
    _requests.clear();
}

void SandboxServer::withState(const std::function<void(SandboxState &)> &fn)
{
    std::lock_guard lock(_stateMutex);
    fn(_state);
}

void SandboxServer::reset()
{
    clearOverrides();
    clearRequests();
    std::lock_guard lock(_stateMutex);
    _state = SandboxState(_options.seed);
    _state.baseUrl = baseUrl();
}

bool SandboxServer::intercept(const httplib::Request &req, httplib::Response &res)
{
    std::optional<Override> answer;
    {
        std::lock_guard lock(_hookMutex);
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        recorded.target = req.target;
        recorded.headers.insert(req.headers.begin(), req.headers.end());
        for (const auto &[name, value] : req.params)
            recorded.query[name] = value;
        recorded.body = req.body;
        _requests.push_back(std::move(recorded));
        const auto found = _overrides.find(key(req.method, req.path));
        if (found != _overrides.end())
            answer = found->second;
    }
    if (!answer)
        return false;
    if (answer->delay.count() > 0 && !waitUnlessStopping(answer->delay))
        return true;
    res.status = answer->status;
    if (answer->closeConnection) {
        // Promise a body, then fail to deliver it: the client sees the connection drop mid-answer.
        res.set_content_provider(1024, answer->contentType, [](size_t, size_t, httplib::DataSink &) { return false; });
        return true;
    }
    res.set_content(answer->body, answer->contentType);
    return true;
}

void SandboxServer::installRoutes()
{
    Routes routes(*_server, _stateMutex, _state,
                  [this](const httplib::Request &req, httplib::Response &res) { return intercept(req, res); });
    registerUserRoutes(routes);
    registerProjectRoutes(routes);
    registerPhoneRoutes(routes);
    registerDictRoutes(routes);
    registerRefundRoutes(routes);
    registerConnectionRoutes(routes);
    registerRechargeRoutes(routes);
    registerVersionRoutes(routes);

    _server->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.status == 404 && res.body.empty())
            sendJson(res, Json{{"code", 404}, {"msg", "接口不存在"}}, 404);
    });
    if (_options.logRequests) {
        // One line per request; bodies are never printed (they carry passwords and tokens).
        _server->set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::printf("[sandbox] %s %s -> %d\n", req.method.c_str(), req.target.c_str(), res.status);
            std::fflush(stdout);
        });
    }
}

} // namespace sandbox
