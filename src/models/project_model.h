#pragma once

#include "models/json.h"
#include "models/page.h"

#include <QString>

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

// One page of the project catalogue; its count is of the projects matching the query.
using ProjectListData = Page<Project>;
