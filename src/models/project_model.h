#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <vector>

// One project offered by the platform, identified everywhere by its code.
struct Project
{
    QString code;
    QString name = QStringLiteral("未知项目");
    double price = 0.0;

    // Never fails: a member of the wrong type is logged and gives the placeholder project
    // ("error", "数据解析失败", 0.0). "id" is checked (an integer when present) but not kept.
    static Project fromJson(const Json &json);
    Json toJson() const;
};

// One page of the project catalogue.
struct ProjectListData
{
    // Projects matching the query over all pages.
    std::int64_t count = 0;
    std::vector<Project> list;

    // Never fails: an element of "list" that is not an object, or a "count" that is not an
    // integer, is logged and gives an empty page with count 0.
    static ProjectListData fromJson(const Json &json);
    Json toJson() const;
};
