#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The helper programs the URL launcher starts on Unix systems (xdg-open, gio), replaced by
// scripts in a directory of their own that is the whole PATH while the fixture lives. Each script
// notes its command line and ends as it is told; a program not added is not there at all.
class FakeOpeners
{
public:
    // How a script ends.
    static constexpr int keepsRunning = -1; // still running long after the launcher's wait

    FakeOpeners();
    ~FakeOpeners();
    FakeOpeners(const FakeOpeners &) = delete;
    FakeOpeners &operator=(const FakeOpeners &) = delete;

    // Adds program (a bare name such as "xdg-open") exiting with exitCode, or keepsRunning.
    bool add(const QString &program, int exitCode);
    // The command lines run so far, "xdg-open https://…", in order.
    QStringList calls() const;

private:
    QTemporaryDir _bin;
    QString _calls;
    QByteArray _path;
};
