#pragma once

#include "models/phone_session_model.h"

#include <QString>

#include <cstdint>
#include <vector>

// A rented number still waiting for its SMS, as the record keeps it across a crash or a kill of
// the client.
struct WaitingNumber
{
    QString number;
    QString projectCode;
    QString projectName;
    QString origin;
    QString operatorCode;
    qint64 rentedAtMs = 0; // wall-clock time of the rental, ms since the epoch (UTC)

    bool operator==(const WaitingNumber &) const = default;
};

// The numbers of each account that still wait for their SMS, on disk: one file per account,
// "waiting-numbers-<userId>.json", holding the account's id and the numbers in order. Nothing
// secret is written (no token, no password), and the file is the owner's alone where the platform
// has permissions. The next start of the client reads it to know which numbers were already paid
// for.
class WaitingNumbersRecord
{
public:
    // directory: where the records live; by default the user's application data folder.
    explicit WaitingNumbersRecord(QString directory = {});
    // Replaces the application data folder as the default directory ("" goes back to it): test
    // programs keep their records in a folder of their own.
    static void setDefaultDirectory(const QString &directory);

    // The record of account userId, in the order saved. No record: an empty list. A record that
    // cannot be read (not JSON, another shape, another account's id inside) is renamed aside to
    // "<name>.unreadable-<UTC time>" and logged, and an empty list comes back.
    std::vector<WaitingNumber> load(std::int64_t userId);
    // Replaces account userId's record as a whole (the old one stays until the new one is
    // complete); an empty list removes it. False, logged, when the record could not be written.
    bool save(std::int64_t userId, const std::vector<WaitingNumber> &numbers);

    // Seconds left of a number's lifetime at wall-clock time nowMs: lifetimeSeconds minus the whole
    // seconds elapsed (truncated, as PhoneSession counts them), between 0 and lifetimeSeconds. A
    // clock set back since the rental never gives more than the lifetime.
    static std::int64_t remainingSeconds(qint64 rentedAtMs, qint64 nowMs,
                                         std::int64_t lifetimeSeconds = PhoneSession::lifetimeSeconds);

    const QString &directory() const { return _directory; }
    // The path of account userId's record (which need not exist).
    QString pathFor(std::int64_t userId) const;

private:
    // Moves an unreadable record out of the way, so that the next save starts afresh and the old
    // file can still be looked at.
    void putAside(const QString &path, const QString &reason);

    QString _directory;
};
