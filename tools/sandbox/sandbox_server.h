#pragma once

#include "sandbox_state.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace sandbox {

using Json = nlohmann::ordered_json;

// A test's replacement for the answer of one route.
struct Override
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::chrono::milliseconds delay{0};
    // Send the status line and headers, then drop the connection before the body.
    bool closeConnection = false;
};

struct RecordedRequest
{
    std::string method;
    std::string path;
    std::string target; // path with query string, as sent
    std::multimap<std::string, std::string> headers;
    std::map<std::string, std::string> query;
    std::string body;

    std::string header(const std::string &name) const;
    Json json() const; // the body decoded (null when it is no JSON)
};

struct TlsFiles
{
    std::string certificatePath;
    std::string privateKeyPath;
};

struct ServerOptions
{
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port
    std::optional<TlsFiles> tls;
    bool logRequests = false;
    SeedOptions seed;
};

// The stand-in platform server: answers every path of the platform's REST API from an in-memory
// state. Runs on a thread of its own, so it can live inside a test process.
class SandboxServer
{
public:
    explicit SandboxServer(ServerOptions options = {});
    ~SandboxServer();

    SandboxServer(const SandboxServer &) = delete;
    SandboxServer &operator=(const SandboxServer &) = delete;

    // Binds and starts serving in the background; false when the address cannot be bound.
    bool start();
    void stop();
    // For the stand-alone executable: bind, then serve on the calling thread until interrupt().
    bool bind();
    bool serve();
    // Ends serve(); safe to call from a signal handler.
    void interrupt();

    int port() const { return _port; }
    std::string baseUrl() const;

    void setOverride(const std::string &method, const std::string &path, Override answer);
    void clearOverride(const std::string &method, const std::string &path);
    void clearOverrides();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &method, const std::string &path) const;
    void clearRequests();

    // Runs fn with the state locked.
    void withState(const std::function<void(SandboxState &)> &fn);
    // Resets the state to its seed and forgets overrides and recorded requests.
    void reset();

private:
    void installRoutes();
    bool waitUnlessStopping(std::chrono::milliseconds delay);

    ServerOptions _options;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;

    bool intercept(const httplib::Request &req, httplib::Response &res);

    mutable std::mutex _hookMutex; // guards the overrides and the recorded requests
    std::map<std::string, Override> _overrides;
    std::vector<RecordedRequest> _requests;
    std::mutex _stateMutex;
    SandboxState _state;

    std::mutex _stopMutex;
    std::condition_variable _stopSignal;
    bool _stopping = false;
};

} // namespace sandbox
