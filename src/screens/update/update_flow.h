#pragma once

#include "models/failed_update.h"
#include "models/update_info.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// The update as the user meets it: the version check after a screen has opened, the forced-update
// dialog, refusing it, and the update progress dialog that hands over to the updater. The work
// outside the user interface is UpdateClient's. Holds no state of its own: every operation lives
// for one run of the flow. Nothing here throws to its caller.
class UpdateFlow
{
public:
    // Started, without waiting for it, each time the login screen opens: checks for a newer
    // version and, when one is announced, shows the forced-update dialog 3 seconds later: over
    // screen while it is shown, otherwise (closed, hidden, or stillOpen saying it is on its way
    // out, as when the user has signed in meanwhile) over whatever the window shows then, e.g.
    // the home screen; nothing when the window itself has gone. Updating
    // hands over to performUpdate; refusing ends the process after a 2-second message. When the
    // updater's last run failed (its report is read once per process), the first opening shows
    // that failure instead, 3 seconds later, and no opening in this process checks for a version.
    static QCoro::Task<> checkUpdateOnStartup(QWidget *screen, std::function<bool()> stillOpen = {});

    // Shows the forced-update dialog over screen: true to update, false to quit.
    static QCoro::Task<bool> showUpdateDialog(QWidget *screen, UpdateInfo info);
    // Shows over screen why the last update could not be installed; completes when it is closed.
    static QCoro::Task<> showFailedUpdate(QWidget *screen, FailedUpdate failed);
    // Downloads the package and starts the updater in the update progress dialog. False at once,
    // showing nothing, without an update or download address; otherwise the value the dialog
    // closed with (false after an error).
    static QCoro::Task<bool> performUpdate(QWidget *screen, UpdateInfo info);
};
