#pragma once

#include "models/json.h"

#include <QString>

#include <optional>

// The outcome of a successful version check: whether the platform announces a newer client, which
// version, and where its update package lies.
struct UpdateInfo
{
    bool hasUpdate = false;
    QString version;
    QString download;
    // SHA-256 of the package as 64 hex digits, when the platform gives it; the downloaded package
    // must match it before the updater is started.
    std::optional<QString> sha256;

    // The announced update in the version answer's "data" ("code" 2): "version" (absent or null:
    // "unknown"), "download" (absent or null: "") and "sha256" (optional); each must be text when
    // present. Throws JsonReadError for a member of another type.
    static UpdateInfo fromVersionData(const Json &data);
    // The answer for a client that is up to date.
    static UpdateInfo upToDate() { return {}; }
};
