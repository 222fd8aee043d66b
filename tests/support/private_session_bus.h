#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of a test's own: a dbus-daemon without service activation (so nothing can
// start a real keyring or notification service on it), listening in a temporary directory. Start it
// before anything in the process talks to a session bus: start() points DBUS_SESSION_BUS_ADDRESS at
// it. The daemon ends with the fixture.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // False when dbus-daemon is not installed or did not answer with its address.
    bool start();
    QString address() const { return _address; }

private:
    QTemporaryDir _dir;
    QProcess _daemon;
    QString _address;
};
