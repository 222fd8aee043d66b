#include "sandbox_server.h"

#include "routes.h"

#include <httplib.h>

#include <QImageWriter>

#include <cstdio>

namespace sandbox {

namespace {

// Gives an empty text when there is no package, signing is off or the key cannot be read. OtherKey
// and OtherBytes produce signatures that do not fit the package, one made with a different key and
// one over altered bytes, so that a client's refusal can be tried out.
std::string signatureOf(const ServerOptions &options)
{
    const std::shared_ptr<const UpdatePackage> &package = options.seed.updatePackage;
    if (!package || options.packageSigning == PackageSigning::None)
        return {};
    if (options.packageSigning == PackageSigning::OtherKey)
        return PackageSigner::generated().sign(package->archive);
    std::string error;
    const std::optional<PackageSigner> signer = PackageSigner::fromPemFile(options.signingKeyPath, &error);
    // An unreadable key is reported but does not keep the server from being built.
    if (!signer) {
        std::fprintf(stderr, "velmora-sandbox: the update package goes unsigned: %s\n", error.c_str());
        return {};
    }
    if (options.packageSigning == PackageSigning::OtherBytes)
        return signer->sign(package->archive + "another package");
    return signer->sign(package->archive);
}

// Prints a line of the log. Texts from requests (numbers, project codes) may hold control
// characters: printed as '?', so that every line stays one line.
void printLogLine(std::string line)
{
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    std::printf("[sandbox] %s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

// The other two initialisers read _options, so it has to be declared before them in the class:
// members are initialised in order of declaration.
SandboxServer::SandboxServer(ServerOptions options)
    : _options(std::move(options))
    , _requests(_options.recordedRequestLimit, _options.recordedBodyLimit)
    , _state(_options.seed)
{
    // All trailing slashes go, because the version answer appends "/download/" to this address.
    // One made of slashes alone becomes empty, and publicUrl then falls back to baseUrl.
    while (!_options.publicUrl.empty() && _options.publicUrl.back() == '/')
        _options.publicUrl.pop_back();
    // Kept beside the state so that reset can put it back without signing again.
    _packageSignature = signatureOf(_options);
    _state.updatePackageSignature = _packageSignature;
}

SandboxServer::~SandboxServer()
{
    stop();
}

std::string SandboxServer::baseUrl() const
{
    // Uses the port bind obtained, not the one in the options, which may be 0.
    return std::string(_options.tls ? "https" : "http") + "://" + _options.host + ":" + std::to_string(_port);
}

std::string SandboxServer::publicUrl() const
{
    return _options.publicUrl.empty() ? baseUrl() : _options.publicUrl;
}

bool SandboxServer::bind()
{
    if (_options.tls)
        _server = std::make_unique<httplib::SSLServer>(_options.tls->certificatePath.c_str(),
                                                       _options.tls->privateKeyPath.c_str());
    else
        _server = std::make_unique<httplib::Server>();
    // An HTTPS server is invalid when its certificate or key could not be loaded.
    if (!_server->is_valid())
        return false;
    _server->set_keep_alive_timeout(2);
    if (_options.workerThreads > 0) {
        const size_t threads = _options.workerThreads;
        // httplib takes ownership of the queue and deletes it.
        _server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }
    // A body whose declared length is beyond every route's limit is skipped unread (HTTP 413);
    // the routes hold the others to their own limits as they read them.
    _server->set_payload_max_length(kMaxUploadBodyBytes);
    // The routes are in place before the port is taken, so the first request already finds them.
    installRoutes();
    // Port 0 lets the system pick a free one; failure gives -1 in both branches.
    if (_options.port == 0)
        _port = _server->bind_to_any_port(_options.host);
    else
        _port = _server->bind_to_port(_options.host, _options.port) ? _options.port : -1;
    if (_port <= 0)
        return false;
    // Only now is the port known, which publicUrl needs when no public address was configured.
    std::lock_guard lock(_stateMutex);
    _state.publicUrl = publicUrl();
    return true;
}

bool SandboxServer::start()
{
    if (!bind())
        return false;
    // The routes write images (the captcha) on the server's threads. Qt loads its image plugins
    // at the first use in the process; loaded first on a thread that then ends, they keep a
    // Windows process from ending cleanly (under Wine it hangs or crashes in exit). Loaded here,
    // on the thread that starts the server, they stay with the program.
    QImageWriter::supportedImageFormats();
    _thread = std::thread([this] { serve(); });
    // stop() only ends a server that is already running; give it a moment to get there.
    for (int i = 0; i < 5000 && !_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Blocks until the server is stopped. Needs a successful bind first; without a server it returns
// false at once.
bool SandboxServer::serve()
{
    return _server && _server->listen_after_bind();
}

// Only ends the listening. Unlike stop, it leaves _stopping unset and joins nothing, so delayed
// answers wait out their time.
void SandboxServer::interrupt()
{
    if (_server)
        _server->stop();
}

// The flag is set and the waiters are woken first, so that a handler in the middle of a long delay
// returns early and does not hold up the join. A second call, such as the destructor's, finds no
// thread left to join.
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

// True when the whole delay has passed, false as soon as stop is called. Testing the flag also
// covers a stop that came before the wait began, and wake-ups without a cause.
bool SandboxServer::waitUnlessStopping(std::chrono::milliseconds delay)
{
    std::unique_lock lock(_stopMutex);
    return !_stopSignal.wait_for(lock, delay, [this] { return _stopping; });
}

void SandboxServer::setOverride(const std::string &method, const std::string &path, Override answer)
{
    std::lock_guard lock(_hookMutex);
    _answers.setOverride(method, path, std::move(answer));
}

void SandboxServer::clearOverride(const std::string &method, const std::string &path)
{
    std::lock_guard lock(_hookMutex);
    _answers.clearOverride(method, path);
}

void SandboxServer::script(const std::string &method, const std::string &path, int ordinal, Override answer)
{
    std::lock_guard lock(_hookMutex);
    _answers.script(method, path, ordinal, std::move(answer));
}

void SandboxServer::clearOverrides()
{
    std::lock_guard lock(_hookMutex);
    _answers.clear();
}

std::vector<RecordedRequest> SandboxServer::requests() const
{
    std::lock_guard lock(_hookMutex);
    return _requests.all();
}

std::vector<RecordedRequest> SandboxServer::requestsTo(const std::string &method, const std::string &path) const
{
    std::vector<RecordedRequest> matching;
    // requests() returns a copy made under the lock, so entries can be moved out of it without
    // changing the record.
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

// fn runs with _stateMutex held, so it must not call withState, advanceClock or reset, which lock
// the same mutex. References into the state should not outlive the call.
void SandboxServer::withState(const std::function<void(SandboxState &)> &fn)
{
    std::lock_guard lock(_stateMutex);
    fn(_state);
}

void SandboxServer::advanceClock(std::chrono::nanoseconds step)
{
    std::lock_guard lock(_stateMutex);
    _state.clock.advance(step);
}

// The hook lock is released before the state lock is taken, so the two are never held together.
// The public address and the signature are not part of the seed and have to be set again.
void SandboxServer::reset()
{
    clearOverrides();
    clearRequests();
    std::lock_guard lock(_stateMutex);
    _state = SandboxState(_options.seed);
    _state.publicUrl = publicUrl();
    _state.updatePackageSignature = _packageSignature;
}

// Returns true when the request is dealt with here and false when the route should answer. The
// request is recorded in both cases.
bool SandboxServer::intercept(const httplib::Request &req, const RequestBody &body, httplib::Response &res)
{
    std::optional<Override> answer;
    {
        // Held only for the record and the lookup; the delay below runs without it, so other
        // requests are not held up.
        std::lock_guard lock(_hookMutex);
        _requests.add(req, body);
        // A refused body never reaches the route, so it is not one of the route's calls.
        if (body.accepted())
            answer = _answers.take(req.method, req.path);
    }
    if (!answer)
        return false;
    // When a stop cuts the delay short, the prepared answer is dropped, yet the request still
    // counts as dealt with.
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
    Routes routes(
        *_server, _stateMutex, _state,
        [this](const httplib::Request &req, const RequestBody &body, httplib::Response &res) {
            return intercept(req, body, res);
        },
        _options.logRequests ? LogLine(printLogLine) : LogLine());
    registerUserRoutes(routes);
    registerProjectRoutes(routes);
    registerPhoneRoutes(routes);
    registerDictRoutes(routes);
    registerRefundRoutes(routes);
    registerConnectionRoutes(routes);
    registerRechargeRoutes(routes);
    registerVersionRoutes(routes);
    routes.fallback();

    // Answers httplib gives itself (a body skipped for its size, a request it could not parse) in
    // the envelope too.
    _server->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        if (res.status == 404)
            sendHttpError(res, 404, "接口不存在");
        else if (res.status == 413)
            sendHttpError(res, 413, "请求内容过大");
    });
    if (_options.logRequests) {
        // One line per request; bodies are never printed (they carry passwords and tokens). Release
        // and blacklist requests add a line of their own with their numbers and outcome.
        _server->set_logger([](const httplib::Request &req, const httplib::Response &res) {
            printLogLine(req.method + " " + req.target + " -> " + std::to_string(res.status));
        });
    }
}

} // namespace sandbox
