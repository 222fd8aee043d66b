#pragma once

#include "package_signer.h"
#include "request_body.h"
#include "request_log.h"
#include "sandbox_state.h"
#include "scripted_answers.h"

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

struct TlsFiles
{
    std::string certificatePath;
    std::string privateKeyPath;
};

// What the version answer carries as "signature" beside the "sha256" of the sandbox's own update
// package.
enum class PackageSigning {
    Valid,      // the package's signature with the signing key
    OtherKey,   // the package's signature with a fresh key that nobody trusts
    OtherBytes, // a signature with the signing key, but of other bytes than the package's
    None,       // no "signature"
};

struct ServerOptions
{
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port
    std::optional<TlsFiles> tls;
    // Scheme, host and port of the addresses the sandbox hands out (payment pages, update
    // packages), for when clients reach it under another name; empty: baseUrl().
    std::string publicUrl;
    bool logRequests = false;
    SeedOptions seed;
    // The request log keeps this many of the latest requests, each with this many body bytes.
    size_t recordedRequestLimit = 1000;
    size_t recordedBodyLimit = 16 * 1024;
    // Connections served at once (each kept-alive connection holds one); 0: the library's default.
    size_t workerThreads = 0;
    // The Ed25519 private key (PEM) the update package is signed with: by default the development
    // key, which --update-demo builds of the client trust.
    std::string signingKeyPath = PackageSigner::developmentKeyPath();
    PackageSigning packageSigning = PackageSigning::Valid;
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
    // Where the sandbox listens.
    std::string baseUrl() const;
    // The address it names in the addresses it hands out: ServerOptions::publicUrl, else baseUrl().
    std::string publicUrl() const;

    // Answers every call of the route with answer in place of the sandbox's own.
    void setOverride(const std::string &method, const std::string &path, Override answer);
    void clearOverride(const std::string &method, const std::string &path);
    // Answers one call of the route with answer: the ordinal-th call from now (1: the next one).
    // The other calls keep the override, or the sandbox's own answer. See ScriptedAnswers.
    void script(const std::string &method, const std::string &path, int ordinal, Override answer);
    // Forgets every override and scripted answer.
    void clearOverrides();

    // The latest requests (up to ServerOptions::recordedRequestLimit), oldest first.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &method, const std::string &path) const;
    void clearRequests();

    // Runs fn with the state locked.
    void withState(const std::function<void(SandboxState &)> &fn);
    // Moves the state's clock forward: what is due by then (an SMS, the end of a rental) happens
    // at the next request that looks.
    void advanceClock(std::chrono::nanoseconds step);
    // Resets the state (its clock included) to its seed and forgets overrides, scripted answers and
    // recorded requests.
    void reset();

private:
    void installRoutes();
    bool waitUnlessStopping(std::chrono::milliseconds delay);
    bool intercept(const httplib::Request &req, const RequestBody &body, httplib::Response &res);

    ServerOptions _options;
    // Base64 of the update package's signature as the version answer carries it; empty: none.
    std::string _packageSignature;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;

    mutable std::mutex _hookMutex; // guards the answers and the request log
    ScriptedAnswers _answers;
    RequestLog _requests;
    std::mutex _stateMutex;
    SandboxState _state;

    std::mutex _stopMutex;
    std::condition_variable _stopSignal;
    bool _stopping = false;
};

} // namespace sandbox
