#pragma once

#include "models/json.h"

#include <QString>

// What the updater leaves for the client when a run of it failed and it started the old client
// again: why, where the installation is and where its log is.
struct FailedUpdate
{
    QString reason;
    QString installDirectory;
    QString logPath;

    // The updater's report: an object with the texts "reason", "installDir" and "logPath", each
    // present and not empty. Throws JsonReadError otherwise.
    static FailedUpdate fromReport(const Json &report);
};
