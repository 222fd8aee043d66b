#include "routes.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>

namespace sandbox {

namespace {

std::vector<long> versionParts(const std::string &version)
{
    std::vector<long> parts;
    std::stringstream stream(version);
    std::string part;
    while (std::getline(stream, part, '.')) {
        try {
            parts.push_back(std::stol(part));
        } catch (...) {
            parts.push_back(0);
        }
    }
    return parts;
}

// Negative, zero or positive as a is older than, the same as or newer than b.
int compareVersions(const std::string &a, const std::string &b)
{
    const std::vector<long> left = versionParts(a);
    const std::vector<long> right = versionParts(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const long l = i < left.size() ? left[i] : 0;
        const long r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

std::string packageName(const SandboxState &state)
{
    return "velmora-client-" + state.latestVersion + ".zip";
}

// Sends the package with its length; served is set once the last piece has gone out. (Not when
// httplib reports the response done: it reports a response cut short by a shutdown as sent.)
void sendPackage(httplib::Response &res, std::shared_ptr<const UpdatePackage> package,
                 std::shared_ptr<std::atomic<bool>> served)
{
    res.set_content_provider(package->archive.size(), "application/zip",
                             [package, served](size_t offset, size_t length, httplib::DataSink &sink) {
                                 constexpr size_t kPiece = 64 * 1024;
                                 const size_t piece = std::min(length, kPiece);
                                 if (!sink.write(package->archive.data() + offset, piece))
                                     return false;
                                 if (piece == length)
                                     served->store(true);
                                 return true;
                             });
}

// "code" of the version answer.
enum class VersionVerdict : int { UpToDate = 1, UpdateAvailable = 2 };

void checkVersion(Call &call)
{
    const SandboxState &state = call.state;
    if (queryText(call.req, "client") != "1") {
        sendEnvelope(call.res, 500, "不支持的客户端类型");
        return;
    }
    const std::string version = queryText(call.req, "version");
    if (version.empty()) {
        sendEnvelope(call.res, 400, "参数错误：version 不能为空");
        return;
    }
    const UpdatePackage *package = state.seed.updatePackage.get();
    const bool installed = package && state.updatePackageServed->load();
    const bool newer = !installed && compareVersions(state.latestVersion, version) > 0;
    Json data = Json::object();
    data["code"] = valueOf(newer ? VersionVerdict::UpdateAvailable : VersionVerdict::UpToDate);
    data["version"] = state.latestVersion;
    data["download"] = !newer                       ? std::string()
                       : !state.downloadUrl.empty() ? state.downloadUrl
                                                    : state.publicUrl + "/download/" + packageName(state);
    // The checksum and the signature name the sandbox's own package only.
    if (newer && package && state.downloadUrl.empty()) {
        data["sha256"] = package->sha256;
        if (!state.updatePackageSignature.empty())
            data["signature"] = state.updatePackageSignature;
    }
    sendOk(call.res, data, newer ? "发现新版本" : "当前已是最新版本");
}

} // namespace

void registerVersionRoutes(Routes &routes)
{
    // No token: the client asks before anybody has signed in.
    routes.get("/api/v1/client/version", {}, checkVersion);

    // The latest version's package when one was given, else a placeholder: an empty ZIP archive.
    routes.get(R"(/download/([A-Za-z0-9._-]+\.zip))", {}, [](Call &call) {
        if (call.state.seed.updatePackage && call.req.matches[1] == packageName(call.state)) {
            sendPackage(call.res, call.state.seed.updatePackage, call.state.updatePackageServed);
            return;
        }
        std::string archive("PK\x05\x06", 4);
        archive.append(18, '\0');
        call.res.set_content(archive, "application/zip");
    });
}

} // namespace sandbox
