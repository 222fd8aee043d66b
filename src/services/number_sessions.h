#pragma once

#include "models/phone_session_model.h"
#include "models/project_model.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What the advanced options narrow a number search to; an empty text leaves that option out.
struct NumberFilter
{
    bool connectionUsed = false;
    QString numbers;
    QString operatorCode;
    QString origin;
};

// The numbers the signed-in user has rented, newest first, for as long as the home screen lives.
// Pages come and go; the numbers, their polling, their countdowns and their codes stay here. Each
// waiting number asks for its SMS once a second (never two queries at a time); an arrived SMS
// (a text, a code or both) is stored once and the number handed back once. A number without an
// SMS goes after 600 seconds (not released). Deleting the owner ends every polling and every
// retry without releasing anything.
//
// Handing back: every number is released or blacklisted at most once at a time. While an
// operation of a number is out, nothing else is sent for it (a second single operation is
// refused, a batch leaves it out) and its polling pauses; a failed manual operation resumes it.
// The release with the SMS, when the connection or the server fails, is tried again after 1 s,
// 2 s, 4 s ... (at most 30 s apart) until it goes through or the platform refuses it.
//
// With an account set, the numbers still waiting are kept in a record on disk (rewritten at every
// change): after a crash or a kill, the next sign-in of the same account brings back those whose
// 600 seconds have not run out.
//
// Every operation runs to its end whoever started it; its result comes back to the caller, which
// shows it if it is still there. What changes is signalled, so a page opened later shows the
// numbers as they are.
class NumberSessions : public QObject
{
    Q_OBJECT

public:
    using SessionPtr = std::shared_ptr<PhoneSession>;

    // How a single release or blacklist ended.
    struct Outcome
    {
        enum class Kind { Done, Refused, Failed };
        Kind kind = Kind::Done;
        // The platform's message when refused, the failure's text when failed.
        QString message;
    };

    // How a batch ended: counts of numbers, or why it did not start.
    struct BatchOutcome
    {
        std::optional<QString> failure;
        qsizetype succeeded = 0;
        qsizetype failed = 0;
        // One entry per project whose request failed: "<project name>: <message>".
        QStringList failedProjects;
    };

    explicit NumberSessions(QObject *parent = nullptr);
    ~NumberSessions() override;

    const std::vector<SessionPtr> &sessions() const { return _sessions; }
    std::optional<std::size_t> indexOf(const PhoneSession *session) const;
    // Codes of the projects whose number request is on its way.
    const QSet<QString> &fetchingProjects() const { return _fetchingProjects; }

    // Rents a number of project: unless one is already on its way for the project, asks the
    // platform and makes the first number of the answer a session at the top. A failure is
    // signalled with its text (numberRequestFailed).
    QCoro::Task<> rentNumber(Project project, NumberFilter filter);

    // Hands the number back, or bars it for good. A session whose SMS has arrived keeps its card:
    // its number was handed back with the SMS, so a release sends nothing more; a blacklist is
    // still sent. Otherwise a success removes the session (if it is still there).
    QCoro::Task<Outcome> release(SessionPtr session);
    QCoro::Task<Outcome> blacklist(SessionPtr session);
    // One request per project, projects in the order of their newest session, numbers newest
    // first. Removes the sessions sent in a request that succeeded, unless their SMS came while
    // the batch ran; sessions of refused projects and sessions added meanwhile stay. Numbers whose
    // operation is out are left out (counted neither way). A refused request that named numbers
    // already handed back is sent once more with only the project's numbers still waiting, and
    // that second answer counts.
    QCoro::Task<BatchOutcome> releaseAll();
    QCoro::Task<BatchOutcome> blacklistAll();
    // Numbers still waiting for their SMS (no SMS, not handed back).
    std::size_t waitingCount() const;
    // Releases every waiting number whose operation is not out: one request per project, as
    // releaseAll() does.
    QCoro::Task<BatchOutcome> releaseWaiting();

    // The signed-in account (the profile's userId): its record of waiting numbers is read, the
    // numbers whose time has not run out come back (after those shown, in their order, polled
    // again), and the record is kept from now on. Another account's record is never read.
    void setAccount(std::int64_t userId);
    // Where the records live (tests); by default the user's application data folder.
    void setRecordDirectory(const QString &directory);

    // The last session whose SMS arrived and that no page has shown yet; taking it marks it shown.
    SessionPtr takeUnseenArrival();
    // Asks for session's card to be shown as an arrival (a notification of it was clicked).
    void showArrival(const SessionPtr &session);

signals:
    void sessionAdded(const NumberSessions::SessionPtr &session, std::size_t index);
    void sessionChanged(const NumberSessions::SessionPtr &session);
    // index is where the session stood before it went.
    void sessionRemoved(const NumberSessions::SessionPtr &session, std::size_t index);
    // An SMS (a text, a code or both) has been stored in session; sessionChanged came first.
    void codeArrived(const NumberSessions::SessionPtr &session);
    // showArrival() was asked: the page that shows the cards takes the arrival.
    void arrivalShowRequested();
    // A project's number request started or ended (fetchingProjects changed).
    void fetchingChanged();
    // A number request ended without a number: why, as the user reads it.
    void numberRequestFailed(const QString &message);
    // A number request succeeded but its number could not be read (numberRequestFailed follows):
    // a number may have been rented, so this is said even beside cards.
    void numberAnswerUnreadable(const QString &message);
    // The account was charged or refunded: a number was rented, released or blacklisted.
    void balanceChanged();

private:
    enum class BatchScope { All, Waiting };

    QCoro::Task<Outcome> performSingleOperation(SessionPtr session, bool blacklist);
    QCoro::Task<BatchOutcome> performBatchOperation(bool blacklist, BatchScope scope = BatchScope::All);
    // Marks session's operation as out (its polling paused) and back.
    void beginOperation(const SessionPtr &session, PhoneSession::Operation operation);
    void endOperation(const SessionPtr &session, PhoneSession::HandBack state);
    void scheduleReleaseRetry(const SessionPtr &session);
    void saveRecord();

    void _startCodeCheckTimer(const SessionPtr &session);
    // One poll of a session: the expiry check, then a code query.
    QCoro::Task<> onCodeCheckTick(std::weak_ptr<PhoneSession> weakSession);
    QCoro::Task<> _checkVerificationCode(SessionPtr session);
    QCoro::Task<> _autoReleasePhone(SessionPtr session);

    void add(SessionPtr session);
    void remove(const SessionPtr &session);

    std::vector<SessionPtr> _sessions;
    QSet<QString> _fetchingProjects;
    std::weak_ptr<PhoneSession> _unseenArrival;
    std::optional<std::int64_t> _account;
    QString _recordDirectory;
};
