#include "routes.h"

namespace sandbox {

void registerProjectRoutes(Routes &routes)
{
    // Projects in catalogue order; "name" keeps those whose name holds it (Latin letters in any case).
    routes.get("/api/v1/project", {.token = true}, [](Call &call) {
        const PageRequest page = pageRequest(call.req, 10);
        const std::string name = asciiLower(queryText(call.req, "name"));
        Json matching = Json::array();
        for (const SandboxProject &project : call.state.projects)
            if (name.empty() || asciiLower(project.name).find(name) != std::string::npos)
                matching.push_back(project.toJson());
        sendOk(call.res, pageOf(matching, page.pageIndex, page.pageSize), "查询成功");
    });
}

} // namespace sandbox
