#pragma once

#include "models/json.h"

#include <QString>

#include <optional>

// The envelope of every answer, as the API client reads it. Only the API groups look inside it;
// screens receive typed results (ApiResult).
struct ApiResponse
{
    bool success = false;
    QString message;
    // The whole decoded answer (not its "data" member), the raw text of an undecodable body,
    // or nothing when no answer was received.
    std::optional<Json> data;
    std::optional<int> statusCode;

    QString toString() const;
};
