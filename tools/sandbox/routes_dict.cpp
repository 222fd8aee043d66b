/*
 * Serves the option lists for provinces and operators, choosing the list by the query's dictType
 * and copying its entries in stored order into a JSON array.
 */
#include "routes.h"

namespace sandbox {

void registerDictRoutes(Routes &routes)
{
    // The options of one dictionary; an unknown dictionary has none.
    routes.get("/api/v1/dict-data/option-select", {.token = true}, [](Call &call) {
        const std::string type = queryText(call.req, "dictType");
        const std::vector<DictEntry> *entries = type == "busi_province"   ? &call.state.provinces
                                                : type == "busi_operator" ? &call.state.operators
                                                                          : nullptr;
        // Starts as an array, so an unknown type is answered with an empty list and not with null.
        Json options = Json::array();
        if (entries)
            for (const DictEntry &entry : *entries)
                options.push_back(entry.toJson());
        sendOk(call.res, options, "查询成功");
    });
}

} // namespace sandbox
