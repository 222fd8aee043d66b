#pragma once

#include <QString>

#include <optional>

// What a downloaded update package must match before the updater gets it, as the version answer
// announced it. Either may be absent: without "sha256" no digest is compared; without "signature"
// only a client built without an update public key accepts the package.
struct PackageChecks
{
    // SHA-256 of the package as 64 hex digits.
    std::optional<QString> sha256;
    // Base64 of the detached Ed25519 signature of the package's bytes (64 bytes).
    std::optional<QString> signature;
};
