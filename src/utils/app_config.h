#pragma once

#include <QString>

class QUrl;

// Deployment settings. apiBaseUrl comes from the build, unless the environment variable
// VELMORA_API_BASE_URL names another server (development and tests).
class AppConfig
{
public:
    static QString apiBaseUrl();
    static QString customerServiceUrl();
    // Points the client at another server for the rest of the run (tests, the sandbox launcher).
    static void setApiBaseUrl(const QString &url);
    // Plain http is accepted only for loopback hosts; everything else must use https.
    static bool isAllowedServerUrl(const QString &url);
    // The same for an address already parsed (it is not parsed again).
    static bool isAllowedServerUrl(const QUrl &url);
};
