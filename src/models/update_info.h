#pragma once

#include "models/json.h"
#include "models/package_checks.h"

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
    // Base64 of the detached Ed25519 signature of the package, when the platform gives it; a client
    // built with an update public key starts the updater only with a package it verifies.
    std::optional<QString> signature;

    // The announced update in the version answer's "data" ("code" 2): "version" (absent or null:
    // "unknown"), "download" (absent or null: ""), "sha256" and "signature" (optional); each must be
    // text when present. Throws JsonReadError for a member of another type.
    static UpdateInfo fromVersionData(const Json &data);
    // What the downloaded package is checked against.
    PackageChecks packageChecks() const { return {sha256, signature}; }
    // The answer for a client that is up to date.
    static UpdateInfo upToDate() { return {}; }
};
