#pragma once

#include "update_journal.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

class UpdateLog;

// Copies a payload directory into the installation so that an interruption at any point can be
// undone. Before the first change it plans every change (the directories it will create, each file
// it will replace or add), checks that every directory that receives something can be written,
// empties the backup directory and writes the plan as a journal. Each file it replaces is moved
// into the backup directory first (copied and then removed where the two lie on different file
// systems). On a failure it rolls the journal back and removes it; after a crash the next run finds
// the journal and rolls it back (recover()). Read-only files never stop it: it adds the owner's
// write permission before it moves, removes or overwrites a file and puts a restored file's
// permissions back. The client executable is made runnable in the end, whatever
// the payload's permissions.
class Installer
{
public:
    Installer(std::filesystem::path installDir, std::filesystem::path backupDir, std::filesystem::path journalPath,
              UpdateLog *log = nullptr);

    // True when an install was interrupted and left its journal.
    bool hasJournal() const;
    // Rolls back the install the journal describes, entry by entry, from the last to the first:
    // an added file that is there is removed, a replaced file whose backup is there is put back
    // (a missing backup means it was never moved or is back already), created directories are
    // removed when empty. True, with the journal removed, when everything was restored; otherwise
    // the journal and the backup stay for the next run, and errorText() says so.
    bool recover();

    bool install(const std::filesystem::path &payloadDir, const std::filesystem::path &clientExecutable);

    const std::string &errorText() const { return _error; }
    // The payload's files by their path relative to the installation ('/'-separated), as installed.
    const std::vector<std::string> &installedFiles() const { return _installed; }

private:
    friend class TestUpdater;
    friend class Updater; // hands its test hook on

    bool plan(const std::filesystem::path &payloadDir, UpdateJournal *journal);
    bool probeWritable(const UpdateJournal &journal);
    bool installFile(const std::filesystem::path &payloadDir, const UpdateJournal::File &file);
    bool makeParentDirs(const std::filesystem::path &relative);
    std::error_code moveToBackup(const std::filesystem::path &target, const std::filesystem::path &backup);
    std::error_code moveBack(const std::filesystem::path &backup, const std::filesystem::path &target);
    bool rollback(const UpdateJournal &journal);
    bool fail(const std::string &error);
    bool failAndRollback(const UpdateJournal &journal, std::string error);
    void note(const std::string &message);

    std::filesystem::path _installDir;
    std::filesystem::path _backupDir;
    std::filesystem::path _journalPath;
    UpdateLog *_log = nullptr;
    std::string _error;
    std::vector<std::string> _installed;
    // Called after each installed file with the number installed so far; tests stop the
    // process there.
    std::function<void(std::size_t)> _afterFileInstalled;
    // Called with the file's path in the installation when a file moved between file systems (into
    // the backup or back) has been copied and is on the disk, before its move counts; tests stop
    // the process there.
    std::function<void(const std::filesystem::path &)> _copiedAcrossFileSystems;
};
