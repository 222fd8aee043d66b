#pragma once

#include "services/api_groups.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// The requests behind the actions of the joined connections page, by action code: "start" (toggle
// with action 1), "pause" (toggle with action 2, also for any other code) and "exit" (leave). Tests
// may put a backend of their own in place of the platform, e.g. one that fails.
class ConnectionOperations
{
public:
    using Backend = std::function<QCoro::Task<ApiOutcome>(QString action, QStringList codes, QString token)>;

    // The request for action on codes. It completes with the platform's outcome; only a backend
    // set by setBackend() may end it with an exception.
    static QCoro::Task<ApiOutcome> send(QString action, QStringList codes, QString token);

    // Replaces the platform until reset (an empty Backend restores it).
    static void setBackend(Backend backend);
};
