#include "routes.h"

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

} // namespace

void registerVersionRoutes(Routes &routes)
{
    // No token: the client asks before anybody has signed in.
    routes.get("/api/v1/client/version", [](const httplib::Request &req, httplib::Response &res, SandboxState &state) {
        if (queryText(req, "client") != "1") {
            sendEnvelope(res, 500, "不支持的客户端类型");
            return;
        }
        const std::string version = queryText(req, "version");
        if (version.empty()) {
            sendEnvelope(res, 400, "参数错误：version 不能为空");
            return;
        }
        const bool newer = compareVersions(state.latestVersion, version) > 0;
        Json data = Json::object();
        data["code"] = newer ? 2 : 1;
        data["version"] = state.latestVersion;
        data["download"] = !newer ? std::string()
                           : !state.downloadUrl.empty()
                               ? state.downloadUrl
                               : publicBaseUrl(req, state) + "/download/velmora-client-" + state.latestVersion + ".zip";
        sendOk(res, data, newer ? "发现新版本" : "当前已是最新版本");
    });

    // A placeholder update package: an empty ZIP archive.
    routes.get(R"(/download/([A-Za-z0-9._-]+\.zip))",
               [](const httplib::Request &, httplib::Response &res, SandboxState &) {
                   std::string archive("PK\x05\x06", 4);
                   archive.append(18, '\0');
                   res.set_content(archive, "application/zip");
               });
}

} // namespace sandbox
