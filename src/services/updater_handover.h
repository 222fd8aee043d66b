#pragma once

#include "models/failed_update.h"

#include <QString>

#include <optional>

// What passes between the client and the updater besides the command line, through files in the
// update directory. The updater's first line of every run in updater.log says that it has started
// ("更新器已启动: ..."); a run that failed and started the old client again leaves its report in
// update_failed.json for the client's next start.
class UpdaterHandover
{
public:
    // Notes where the updater's log ends now: call it before the updater is started.
    explicit UpdaterHandover(const QString &updateDirectory);

    // True once the log holds, after the noted end, the start line of an updater.
    bool updaterHasStarted() const;
    const QString &logPath() const { return _logPath; }

    // Reads and removes the report of a failed run in updateDirectory. Nothing when there is none;
    // nothing too, logging why, when it cannot be read or speaks of another installation than
    // installDirectory (it is removed all the same, so that it is not read again).
    static std::optional<FailedUpdate> takeFailedUpdate(const QString &updateDirectory,
                                                        const QString &installDirectory);

private:
    QString _logPath;
    qint64 _logEnd = 0;
};
