/*
 * Writes a bus configuration into the temporary directory, runs dbus-daemon on it and reads the
 * address from the daemon's first output line. start() publishes that address to the process
 * environment, and the destructor ends the daemon before its directory is removed.
 */
#include "private_session_bus.h"

#include <QFile>

PrivateSessionBus::~PrivateSessionBus()
{
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        // The daemon gets five seconds to end by itself before it is killed.
        if (!_daemon.waitForFinished(5000)) {
            _daemon.kill();
            _daemon.waitForFinished();
        }
    }
}

bool PrivateSessionBus::start()
{
    if (!_dir.isValid())
        return false;
    const QString config = _dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" +
               _dir.path().toUtf8() +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
               "</policy></busconfig>\n");
    file.close();
    // With --nofork the daemon stays the direct child that _daemon can watch and terminate.
    _daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                                                  QStringLiteral("--config-file"), config});
    if (!_daemon.waitForStarted() || !_daemon.waitForReadyRead(10000))
        return false;
    _address = QString::fromUtf8(_daemon.readLine()).trimmed();
    if (_address.isEmpty())
        return false;
    // Set last, so a failed start leaves the environment as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
    return true;
}
