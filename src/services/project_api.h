#pragma once

#include "models/project_model.h"
#include "services/api_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The project catalogue, ten projects to a page.
class ProjectApi
{
public:
    static constexpr int pageSize = 10;

    // One page (pageIndex from 1), narrowed to names holding name when it is given and not
    // empty. The record is the page; an answer whose "data" does not read as one (Page::fromJson)
    // is a read error.
    static QCoro::Task<ApiResult<ProjectListData>> getProjects(std::optional<QString> name, int pageIndex,
                                                                QString token) noexcept;

private:
    // The tests check the request path directly.
    friend class TestReceptionApi;

    static QString projectsPath(const std::optional<QString> &name, int pageIndex);
};
