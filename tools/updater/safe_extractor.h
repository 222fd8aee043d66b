#pragma once

#include <QString>

// Unpacks an update package into a directory of its own. The whole package is refused when any
// entry could land outside that directory (an absolute name, a name with "..", a name whose
// cleaned path leaves the directory) or is a symbolic link: every entry is checked before the
// first file is written, so a refused package leaves the directory empty. Backslashes count as
// separators on every platform.
class SafeExtractor
{
public:
    // Why an entry name is refused, or an empty text when it may be unpacked.
    static QString refusalOf(const QString &entryName);

    // Empties (or creates) targetDir and unpacks the package into it. Files take the permissions
    // stored in the package where it has them (always readable by their owner). False, with
    // errorText(), on a refusal or any failure; the directory is then left empty.
    bool extract(const QString &packagePath, const QString &targetDir);

    const QString &errorText() const { return _error; }
    int fileCount() const { return _fileCount; }
    // The directory whose content is to be installed: targetDir, or its only entry when the
    // package holds exactly one top-level directory and no file beside it.
    const QString &payloadDir() const { return _payloadDir; }

private:
    bool fail(const QString &error);

    QString _error;
    int _fileCount = 0;
    QString _payloadDir;
};
