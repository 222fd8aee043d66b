#pragma once

#include <QString>

#include <optional>

// A directory only this user can enter, inside a directory other users share (the temporary
// directory on a POSIX system): created with owner-only access where it is missing, and refused
// where somebody else prepared it. On Windows the temporary directory is the user's own already.
class PrivateDirectory
{
public:
    enum class Problem {
        CannotCreate,
        CannotRead,
        SymbolicLink,
        NotADirectory,
        OtherOwner,
        OpenToOthers,
    };

    struct Result
    {
        // The directory's path (in the platform's separators); usable when there is no problem.
        QString path;
        std::optional<Problem> problem;
        // The system's words for CannotCreate and CannotRead.
        QString systemError;
    };

    // parent/<name>-<user id> on POSIX systems, parent/<name> on Windows.
    static Result prepare(const QString &parent, const QString &name);
    // What is wrong with a result that has a problem, for a log line ("" without one).
    static QString describe(const Result &result);
};
