#include "routes.h"

namespace sandbox {

void registerDictRoutes(Routes &routes)
{
    // The options of one dictionary; an unknown dictionary has none.
    routes.get("/api/v1/dict-data/option-select",
               [](const httplib::Request &req, httplib::Response &res, SandboxState &state) {
                   if (!authenticate(req, res, state))
                       return;
                   const std::string type = queryText(req, "dictType");
                   Json options = Json::array();
                   const std::vector<DictEntry> *entries = type == "busi_province"   ? &state.provinces
                                                           : type == "busi_operator" ? &state.operators
                                                                                     : nullptr;
                   if (entries)
                       for (const DictEntry &entry : *entries)
                           options.push_back(entry.toJson());
                   sendOk(res, options, "查询成功");
               });
}

} // namespace sandbox
