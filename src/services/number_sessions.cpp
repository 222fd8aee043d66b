/*
 * Keeps the rented numbers in one list, newest first, and takes each from renting through polling
 * to its SMS or its removal. A rented number enters through add(), which starts its poller; a tick
 * checks expiry and then queries for the code. An arrived code is stored, signalled and followed
 * by a release of the number in the background. Requests are coroutines that may outlive this
 * object or find the list changed, so after a wait they check a QPointer to it before touching
 * members, and remove() looks the session up again.
 */
#include "services/number_sessions.h"

#include "services/phone_api.h"
#include "utils/logger.h"
#include "utils/user_manager.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace {

const QString kNotSignedIn = QStringLiteral("Exception: 用户未登录");
// Every waiting number is asked for once a second.
constexpr Clock::Duration kPollInterval{1000};

// Turns a filter text left blank into no value, so the search receives an absent option rather
// than an empty one.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

NumberSessions::NumberSessions(QObject *parent)
    : QObject(parent)
{}

NumberSessions::~NumberSessions()
{
    // Answers still on their way find no polling to go on with; nothing is released.
    for (const SessionPtr &session : _sessions)
        session->stopTimer();
}

std::optional<std::size_t> NumberSessions::indexOf(const PhoneSession *session) const
{
    // Compares addresses, not phone numbers: two sessions of the same number stay distinct.
    const auto found = std::find_if(_sessions.begin(), _sessions.end(),
                                    [session](const SessionPtr &candidate) { return candidate.get() == session; });
    if (found == _sessions.end())
        return std::nullopt;
    return std::size_t(found - _sessions.begin());
}

NumberSessions::SessionPtr NumberSessions::takeUnseenArrival()
{
    // The weak pointer is emptied whatever the outcome, so a second call returns null until
    // another arrival is stored. A session that a page still holds but that has left the list also
    // gives null. The test is on the optional, not on its value, so a session at index 0 counts as
    // found.
    SessionPtr session = _unseenArrival.lock();
    _unseenArrival.reset();
    return session && indexOf(session.get()) ? session : nullptr;
}

void NumberSessions::showArrival(const SessionPtr &session)
{
    // Stored before the signal, because a directly connected page calls takeUnseenArrival() while
    // the signal is still being emitted.
    _unseenArrival = session;
    emit arrivalShowRequested();
}

void NumberSessions::add(SessionPtr session)
{
    // Inserting at the front keeps the newest-first order that the signalled index 0 and the batch
    // grouping rely on.
    _sessions.insert(_sessions.begin(), session);
    _startCodeCheckTimer(session);
    emit sessionAdded(session, 0);
}

// Does nothing for a session already gone, so an expiry and a finished request may both ask for
// it. Pass a pointer of your own, not a reference to the element in _sessions: after the erase
// that reference would no longer name the removed session when the signal is emitted.
void NumberSessions::remove(const SessionPtr &session)
{
    const auto index = indexOf(session.get());
    if (!index)
        return;
    session->stopTimer();
    _sessions.erase(_sessions.begin() + std::ptrdiff_t(*index));
    emit sessionRemoved(session, *index);
}

// ---------------------------------------------------------------------------------------------
// Renting

QCoro::Task<> NumberSessions::rentNumber(Project project, NumberFilter filter)
{
    // One request at a time per project code; requests for different projects may overlap.
    if (_fetchingProjects.contains(project.code))
        co_return;
    QPointer<NumberSessions> self(this);
    _fetchingProjects.insert(project.code);
    emit fetchingChanged();

    std::optional<QString> failure;
    if (!UserManager::currentToken) {
        failure = kNotSignedIn;
    } else {
        const auto result = co_await PhoneApi::searchPhone(filter.connectionUsed, unlessEmpty(filter.numbers),
                                                           unlessEmpty(filter.operatorCode), unlessEmpty(filter.origin),
                                                           project.code, *UserManager::currentToken);
        if (!self)
            co_return;
        // The order decides which reason the user reads: a refusal or an answer marked as having
        // no data gives the server's message, then an unreadable answer gives its read error, and
        // only a readable answer without a first number means that none is available.
        if (!result.success || (result.record && !result.record->hasData)) {
            failure = result.message;
        } else if (result.readError) {
            failure = *result.readError;
        } else if (result.record && result.record->first) {
            auto session = std::make_shared<PhoneSession>(*result.record->first, project.code, project.name);
            add(session);
            AppLogger::success(QStringLiteral("获取手机号成功: ") + session->phoneInfo.number,
                               QStringLiteral("InfoReceptionScreen"));
            emit balanceChanged();
        } else {
            failure = QStringLiteral("该项目当前无可用号码");
        }
    }
    if (failure)
        emit numberRequestFailed(*failure);
    // Cleared after the outcome has been signalled, so a slot that calls rentNumber() for the same
    // project directly from numberRequestFailed still finds it under way and gets nothing.
    _fetchingProjects.remove(project.code);
    emit fetchingChanged();
}

// ---------------------------------------------------------------------------------------------
// Polling

void NumberSessions::_startCodeCheckTimer(const SessionPtr &session)
{
    // The callback holds the session weakly: a strong pointer would keep a removed session alive
    // for as long as the poller keeps its callback.
    auto *poller = new Poller(
        kPollInterval, [this, weak = std::weak_ptr<PhoneSession>(session)] { return onCodeCheckTick(weak); }, this);
    session->codeTimer = poller;
    poller->start();
}

QCoro::Task<> NumberSessions::onCodeCheckTick(std::weak_ptr<PhoneSession> weakSession)
{
    // The strong pointer keeps the session alive across the query. Locking alone does not prove
    // that it is still rented, since a page or a running request may hold a removed session, hence
    // the lookup as well.
    const SessionPtr session = weakSession.lock();
    if (!session || !indexOf(session.get()))
        co_return;
    if (session->isExpired()) {
        // The number is not released: the card just goes.
        remove(session);
        co_return;
    }
    if (session->hasSms()) {
        session->stopTimer();
        co_return;
    }
    // Awaited, so the tick's task ends only when the query has been answered and dealt with.
    co_await _checkVerificationCode(session);
}

QCoro::Task<> NumberSessions::_checkVerificationCode(SessionPtr session)
{
    // Without a token the tick passes without a query and the timer runs on, so polling resumes
    // once a user is signed in.
    if (!UserManager::currentToken)
        co_return;
    QPointer<NumberSessions> self(this);
    session->queryInFlight = true;
    const auto result =
        co_await PhoneApi::getPhoneCode(session->phoneInfo.number, session->projectCode, *UserManager::currentToken);
    // Lowered before the owner is checked: the session belongs to this coroutine's frame too and
    // may outlive the owner.
    session->queryInFlight = false;
    // A number released or blacklisted meanwhile is no longer waited for.
    if (!self || !indexOf(session.get()))
        co_return;
    // Points into result, which stays in the coroutine's frame until the end. Null covers a failed
    // request, an unreadable answer and an answer without an entry; all of them leave the number
    // waiting.
    const SmsCode *sms = result.record && result.record->first ? &*result.record->first : nullptr;
    if (result.success && result.readError)
        AppLogger::error(QStringLiteral("查询验证码失败"), *result.readError, QStringLiteral("CodeCheck"));
    // For example, a query sent at 599 seconds and answered at 601 without an SMS removes the card
    // here, while the same answer with an SMS goes on below and keeps it.
    if (!sms || !sms->hasArrived()) {
        // A query that was still out when the 600 seconds ran out decides now: no SMS, no card.
        if (session->isExpired())
            remove(session);
        co_return;
    }
    // The code is stored, the timer stopped and the arrival noted before the signals, so slots
    // read the finished session and can already take the arrival.
    session->updateCodeInfo(sms->code, sms->content, sms->id);
    session->stopTimer();
    _unseenArrival = session;
    emit sessionChanged(session);
    emit codeArrived(session);
    AppLogger::success(QStringLiteral("收到验证码: ") + session->phoneInfo.number + QStringLiteral(" -> ") + sms->code,
                       QStringLiteral("CodeCheck"));
    // Not awaited: the QCoro task starts at once and runs on by itself, so the tick does not wait
    // for the release. The session is passed by value and stays alive until then.
    _autoReleasePhone(session);
}

// Leaves the session in the list whatever the answer, because its card shows the code. A failed
// release is logged and not tried again.
QCoro::Task<> NumberSessions::_autoReleasePhone(SessionPtr session)
{
    if (!UserManager::currentToken)
        co_return;
    QPointer<NumberSessions> self(this);
    const QStringList numbers(session->phoneInfo.number);
    const auto result = co_await PhoneApi::releasePhones(numbers, session->projectCode, *UserManager::currentToken);
    if (result.success)
        AppLogger::success(QStringLiteral("自动释放手机号成功: ") + session->phoneInfo.number,
                           QStringLiteral("AutoRelease"));
    else
        AppLogger::warning(QStringLiteral("自动释放手机号失败: ") + result.message, QStringLiteral("AutoRelease"));
    if (self && result.success)
        emit balanceChanged();
}

// ---------------------------------------------------------------------------------------------
// Release and blacklist

QCoro::Task<NumberSessions::Outcome> NumberSessions::release(SessionPtr session)
{
    co_return co_await performSingleOperation(std::move(session), false);
}

QCoro::Task<NumberSessions::Outcome> NumberSessions::blacklist(SessionPtr session)
{
    co_return co_await performSingleOperation(std::move(session), true);
}

// Failed means that nothing was sent, Refused that the request did not succeed; in both cases the
// session stays in the list and a running poll goes on.
QCoro::Task<NumberSessions::Outcome> NumberSessions::performSingleOperation(SessionPtr session, bool blacklist)
{
    if (!UserManager::currentToken)
        co_return Outcome{Outcome::Kind::Failed, kNotSignedIn};
    // The number went back with its SMS: a second release would only repeat that.
    if (!blacklist && session->hasSms())
        co_return Outcome{};
    QPointer<NumberSessions> self(this);
    // Copied before the wait, so the request does not depend on the shared token staying set.
    const QString token = *UserManager::currentToken;
    const QStringList numbers(session->phoneInfo.number);
    ApiOutcome result;
    if (blacklist)
        result = co_await PhoneApi::blacklistPhones(numbers, session->projectCode, token);
    else
        result = co_await PhoneApi::releasePhones(numbers, session->projectCode, token);
    if (!result.success)
        co_return Outcome{Outcome::Kind::Refused, result.message};
    // hasSms() is read after the answer, so an SMS that arrived during the request also keeps the
    // card. Without the owner the caller still gets Done, as the platform has carried out the
    // request.
    if (self) {
        // The card may have gone meanwhile (expired while the confirmation was open); one whose
        // SMS has come stays, with it.
        if (!session->hasSms())
            remove(session);
        emit balanceChanged();
    }
    co_return Outcome{};
}

QCoro::Task<NumberSessions::BatchOutcome> NumberSessions::releaseAll()
{
    co_return co_await performBatchOperation(false);
}

QCoro::Task<NumberSessions::BatchOutcome> NumberSessions::blacklistAll()
{
    co_return co_await performBatchOperation(true);
}

QCoro::Task<NumberSessions::BatchOutcome> NumberSessions::performBatchOperation(bool blacklist)
{
    BatchOutcome outcome;
    // Checked before the sign-in, so a batch over an empty list reports zero counts and no failure
    // even when signed out.
    if (_sessions.empty())
        co_return outcome;
    if (!UserManager::currentToken) {
        outcome.failure = kNotSignedIn;
        co_return outcome;
    }
    QPointer<NumberSessions> self(this);
    const QString token = *UserManager::currentToken;
    const QString tag = blacklist ? QStringLiteral("BatchBlacklist") : QStringLiteral("BatchRelease");
    const QString verb = blacklist ? QStringLiteral("批量拉黑") : QStringLiteral("批量释放");

    // One request per project, projects in the order of their newest session, numbers newest first.
    struct Group
    {
        QString projectCode;
        QStringList numbers;
        std::vector<SessionPtr> sessions;
        // Whether each session had its SMS when the batch began; the same index in numbers,
        // sessions and hadSms means the same session.
        std::vector<bool> hadSms;
    };
    std::vector<Group> groups;
    // Sessions of projects A, B, A become two groups: A with its two numbers, then B with one.
    // Taking the iterator from insert() matters, as growing the vector invalidates the old one.
    for (const SessionPtr &session : _sessions) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &entry) { return entry.projectCode == session->projectCode; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{session->projectCode, {}, {}, {}});
        group->numbers.append(session->phoneInfo.number);
        group->sessions.push_back(session);
        group->hadSms.push_back(session->hasSms());
    }

    // Only local state from here on: the batch runs to its end even when its owner goes away.
    std::vector<const Group *> done;
    // One request after the other, and a refused group does not stop the next: groups of 2 and 1
    // with the second refused give succeeded 2 and failed 1. The groups no longer grow here, so
    // the pointers in done stay valid.
    for (const Group &group : groups) {
        ApiOutcome result;
        if (blacklist)
            result = co_await PhoneApi::blacklistPhones(group.numbers, group.projectCode, token);
        else
            result = co_await PhoneApi::releasePhones(group.numbers, group.projectCode, token);
        if (result.success) {
            outcome.succeeded += group.numbers.size();
            done.push_back(&group);
        } else {
            outcome.failed += group.numbers.size();
            AppLogger::warning(
                verb + QStringLiteral("失败[") + group.projectCode + QStringLiteral("]: ") + result.message, tag);
        }
    }
    if (!self)
        co_return outcome;
    // Cards go only after the last answer, so an SMS that comes during a later group's request
    // still saves its card. A session that had its SMS beforehand goes with its group.
    for (const Group *group : done) {
        for (std::size_t i = 0; i < group->sessions.size(); ++i) {
            // An SMS that came while the batch ran keeps its card.
            if (group->hadSms[i] || !group->sessions[i]->hasSms())
                remove(group->sessions[i]);
        }
    }
    if (outcome.succeeded > 0)
        emit balanceChanged();
    co_return outcome;
}
