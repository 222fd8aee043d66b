#pragma once

#include <QString>

// The directory the update client keeps its files in (the package, the updater, the extract and
// backup directories, the updater's log and report), inside a temporary directory.
namespace UpdateDirectory {

// parent/velmora-update-<user id> on POSIX systems, parent/velmora-update on Windows; with '/'
// between its parts.
QString in(const QString &parent);

} // namespace UpdateDirectory
