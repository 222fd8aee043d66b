#include "services/number_sessions.h"

#include "services/phone_api.h"
#include "services/waiting_numbers_record.h"
#include "utils/logger.h"
#include "utils/user_manager.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace {

const QString kNotSignedIn = QStringLiteral("Exception: 用户未登录");
// Every waiting number is asked for once a second.
constexpr Clock::Duration kPollInterval{1000};

// Retries of a failed release with the SMS: 1 s after the first failure, doubling, at most 30 s.
constexpr Clock::Duration kFirstRetry{1000};
constexpr Clock::Duration kLongestRetry{30000};

// Turns a filter text left blank into no value, so the search receives an absent option rather
// than an empty one.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The connection or the server failed (no answer, a time-out, HTTP 5xx): worth another try. An
// answer in which the platform says no is final.
bool failedOnTheWay(const ApiOutcome &result)
{
    return !result.success && (!result.statusCode || *result.statusCode >= 500);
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
    _sessions.insert(_sessions.begin(), session);
    _startCodeCheckTimer(session);
    saveRecord();
    emit sessionAdded(session, 0);
}

void NumberSessions::remove(const SessionPtr &session)
{
    const auto index = indexOf(session.get());
    if (!index)
        return;
    session->stopTimer();
    _sessions.erase(_sessions.begin() + std::ptrdiff_t(*index));
    saveRecord();
    emit sessionRemoved(session, *index);
}

void NumberSessions::beginOperation(const SessionPtr &session, PhoneSession::Operation operation)
{
    session->handBack = PhoneSession::HandBack::OperationOut;
    session->operation = operation;
    // Nothing is asked for a number while it is being handed back.
    if (session->codeTimer)
        session->codeTimer->stop();
    emit sessionChanged(session);
}

void NumberSessions::endOperation(const SessionPtr &session, PhoneSession::HandBack state)
{
    session->handBack = state;
    session->operation = PhoneSession::Operation::None;
    if (state == PhoneSession::HandBack::HandedBack) {
        session->retryingRelease = false;
        session->stopTimer();
    } else if (session->isWaiting() && session->codeTimer && indexOf(session.get())) {
        // Still waiting for its SMS: the polling goes on.
        session->codeTimer->start();
    }
    saveRecord();
    emit sessionChanged(session);
}

// ---------------------------------------------------------------------------------------------
// Renting

QCoro::Task<> NumberSessions::rentNumber(Project project, NumberFilter filter)
{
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
        if (!result.success || (result.record && !result.record->hasData)) {
            failure = result.message;
        } else if (result.readError) {
            // The platform may have rented (and charged) a number that cannot be read: the answer is
            // in the log, and the user is told to look there.
            failure = QStringLiteral("获取号码失败: 号码信息无法读取（") + *result.readError +
                      QStringLiteral("），平台可能已分配号码，请查看日志或联系客服");
            emit numberAnswerUnreadable(*failure);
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
    if (!UserManager::currentToken)
        co_return;
    QPointer<NumberSessions> self(this);
    session->queryInFlight = true;
    const auto result =
        co_await PhoneApi::getPhoneCode(session->phoneInfo.number, session->projectCode, *UserManager::currentToken);
    session->queryInFlight = false;
    // A number released or blacklisted meanwhile is no longer waited for.
    if (!self || !indexOf(session.get()))
        co_return;
    const SmsCode *sms = result.record && result.record->first ? &*result.record->first : nullptr;
    if (result.success && result.readError)
        AppLogger::error(QStringLiteral("查询验证码失败"), *result.readError, QStringLiteral("CodeCheck"));
    if (!sms || !sms->hasArrived()) {
        // A query that was still out when the 600 seconds ran out decides now: no SMS, no card.
        if (session->isExpired())
            remove(session);
        co_return;
    }
    session->updateCodeInfo(sms->code, sms->content, sms->id);
    session->stopTimer();
    saveRecord();
    _unseenArrival = session;
    emit sessionChanged(session);
    emit codeArrived(session);
    AppLogger::success(QStringLiteral("收到验证码: ") + session->phoneInfo.number + QStringLiteral(" -> ") + sms->code,
                       QStringLiteral("CodeCheck"));
    _autoReleasePhone(session);
}

QCoro::Task<> NumberSessions::_autoReleasePhone(SessionPtr session)
{
    // Once at a time, and never after the number went back another way.
    if (!UserManager::currentToken || session->isOperationOut() || session->isHandedBack())
        co_return;
    QPointer<NumberSessions> self(this);
    const QStringList numbers(session->phoneInfo.number);
    beginOperation(session, PhoneSession::Operation::AutoRelease);
    const auto result = co_await PhoneApi::releasePhones(numbers, session->projectCode, *UserManager::currentToken);
    if (!self)
        co_return;
    if (result.success) {
        AppLogger::success(QStringLiteral("自动释放手机号成功: ") + session->phoneInfo.number,
                           QStringLiteral("AutoRelease"));
        session->failedReleases = 0;
        endOperation(session, PhoneSession::HandBack::HandedBack);
        emit balanceChanged();
        co_return;
    }
    session->retryingRelease = failedOnTheWay(result) && indexOf(session.get());
    if (session->retryingRelease) {
        ++session->failedReleases;
        AppLogger::warning(QStringLiteral("自动释放手机号失败，稍后重试: ") + session->phoneInfo.number +
                               QStringLiteral(" - ") + result.message,
                           QStringLiteral("AutoRelease"));
        scheduleReleaseRetry(session);
    } else {
        AppLogger::warning(QStringLiteral("自动释放手机号失败: ") + result.message, QStringLiteral("AutoRelease"));
    }
    endOperation(session, PhoneSession::HandBack::Failed);
}

void NumberSessions::scheduleReleaseRetry(const SessionPtr &session)
{
    // 1 s, 2 s, 4 s ... at most 30 s: a timer of this object's, so no retry outlives it.
    const int doublings = std::min(session->failedReleases - 1, 5);
    const Clock::Duration wait = std::min(kFirstRetry * (1 << std::max(doublings, 0)), kLongestRetry);
    ClockTimer::singleShot(wait, this, [this, weak = std::weak_ptr<PhoneSession>(session)] {
        const SessionPtr session = weak.lock();
        if (session && session->retryingRelease && session->handBack == PhoneSession::HandBack::Failed &&
            indexOf(session.get()))
            _autoReleasePhone(session);
    });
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

QCoro::Task<NumberSessions::Outcome> NumberSessions::performSingleOperation(SessionPtr session, bool blacklist)
{
    if (!UserManager::currentToken)
        co_return Outcome{Outcome::Kind::Failed, kNotSignedIn};
    // One operation of a number at a time (a confirmation may have stayed open while another ran).
    if (session->isOperationOut())
        co_return Outcome{Outcome::Kind::Failed, QStringLiteral("该号码正在处理中，请稍候")};
    // The number went back already (with its SMS, or by a batch): a release would only repeat that.
    if (!blacklist && session->isHandedBack())
        co_return Outcome{};
    QPointer<NumberSessions> self(this);
    const QString token = *UserManager::currentToken;
    const QStringList numbers(session->phoneInfo.number);
    const PhoneSession::HandBack before = session->handBack;
    const bool retrying = std::exchange(session->retryingRelease, false);
    beginOperation(session, blacklist ? PhoneSession::Operation::Blacklist : PhoneSession::Operation::Release);
    ApiOutcome result;
    if (blacklist)
        result = co_await PhoneApi::blacklistPhones(numbers, session->projectCode, token);
    else
        result = co_await PhoneApi::releasePhones(numbers, session->projectCode, token);
    if (!self)
        co_return result.success ? Outcome{} : Outcome{Outcome::Kind::Refused, result.message};
    if (!result.success) {
        session->retryingRelease = retrying;
        endOperation(session, before);
        if (retrying)
            scheduleReleaseRetry(session);
        else if (session->hasSms() && !session->isHandedBack() && before == PhoneSession::HandBack::Waiting)
            // Its SMS came while the operation was out: the number still goes back with it.
            _autoReleasePhone(session);
        co_return Outcome{Outcome::Kind::Refused, result.message};
    }
    session->failedReleases = 0;
    endOperation(session, PhoneSession::HandBack::HandedBack);
    // The card may have gone meanwhile (expired while the confirmation was open); one whose SMS
    // has come stays, with it.
    if (!session->hasSms())
        remove(session);
    emit balanceChanged();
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

std::size_t NumberSessions::waitingCount() const
{
    return std::size_t(
        std::count_if(_sessions.begin(), _sessions.end(), [](const SessionPtr &session) { return session->isWaiting(); }));
}

QCoro::Task<NumberSessions::BatchOutcome> NumberSessions::releaseWaiting()
{
    co_return co_await performBatchOperation(false, BatchScope::Waiting);
}

QCoro::Task<NumberSessions::BatchOutcome> NumberSessions::performBatchOperation(bool blacklist, BatchScope scope)
{
    BatchOutcome outcome;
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
    // A number whose operation is out is not sent again (nor counted).
    struct Member
    {
        SessionPtr session;
        PhoneSession::HandBack before;
        bool hadSms;
    };
    struct Group
    {
        QString projectCode;
        QString projectName;
        std::vector<Member> members;
    };
    std::vector<Group> groups;
    for (const SessionPtr &session : _sessions) {
        if (session->isOperationOut() || (scope == BatchScope::Waiting && !session->isWaiting()))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &entry) { return entry.projectCode == session->projectCode; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{session->projectCode, session->projectName, {}});
        const bool sent = std::any_of(group->members.begin(), group->members.end(), [&](const Member &member) {
            return member.session->phoneInfo.number == session->phoneInfo.number;
        });
        if (!sent)
            group->members.push_back(Member{session, session->handBack, session->hasSms()});
    }
    const auto operation = blacklist ? PhoneSession::Operation::Blacklist : PhoneSession::Operation::Release;
    for (const Group &group : groups)
        for (const Member &member : group.members)
            beginOperation(member.session, operation);

    const auto send = [&](const QString &projectCode, const QStringList &numbers) -> QCoro::Task<ApiOutcome> {
        if (blacklist)
            co_return co_await PhoneApi::blacklistPhones(numbers, projectCode, token);
        co_return co_await PhoneApi::releasePhones(numbers, projectCode, token);
    };
    // Only local state between the requests: the batch runs to its end even when its owner goes away.
    for (const Group &group : groups) {
        QStringList numbers;
        QStringList stillWaiting;
        for (const Member &member : group.members) {
            numbers.append(member.session->phoneInfo.number);
            if (member.before != PhoneSession::HandBack::HandedBack)
                stillWaiting.append(member.session->phoneInfo.number);
        }
        ApiOutcome result = co_await send(group.projectCode, numbers);
        QStringList counted = numbers;
        // A platform that refuses a request naming a number it no longer holds gets the numbers
        // it still holds once more.
        if (!result.success && !stillWaiting.isEmpty() && stillWaiting.size() < numbers.size()) {
            AppLogger::warning(verb + QStringLiteral("被拒绝[") + group.projectCode +
                                   QStringLiteral("]，不含已释放的号码重新发送: ") + result.message,
                               tag);
            result = co_await send(group.projectCode, stillWaiting);
            counted = stillWaiting;
        }
        if (result.success) {
            outcome.succeeded += counted.size();
        } else {
            outcome.failed += counted.size();
            outcome.failedProjects.append(group.projectName + QStringLiteral(": ") + result.message);
            AppLogger::warning(
                verb + QStringLiteral("失败[") + group.projectCode + QStringLiteral("]: ") + result.message, tag);
        }
        if (!self)
            continue;
        for (const Member &member : group.members) {
            const SessionPtr &session = member.session;
            if (!result.success || !counted.contains(session->phoneInfo.number)) {
                endOperation(session, member.before);
                // An SMS that came meanwhile still has its number handed back.
                if (session->hasSms() && !session->isHandedBack())
                    _autoReleasePhone(session);
                continue;
            }
            endOperation(session, PhoneSession::HandBack::HandedBack);
            // An SMS that came while the batch ran keeps its card.
            if (member.hadSms || !session->hasSms())
                remove(session);
        }
    }
    if (self && outcome.succeeded > 0)
        emit balanceChanged();
    co_return outcome;
}

// ---------------------------------------------------------------------------------------------
// The record of waiting numbers

void NumberSessions::setRecordDirectory(const QString &directory)
{
    _recordDirectory = directory;
}

void NumberSessions::setAccount(std::int64_t userId)
{
    if (_account == userId)
        return;
    _account = userId;
    WaitingNumbersRecord record(_recordDirectory);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const std::vector<WaitingNumber> kept = record.load(userId);
    std::vector<SessionPtr> restored;
    for (const WaitingNumber &waiting : kept) {
        const std::int64_t remaining = WaitingNumbersRecord::remainingSeconds(waiting.rentedAtMs, now);
        const bool shown = std::any_of(_sessions.begin(), _sessions.end(), [&](const SessionPtr &session) {
            return session->phoneInfo.number == waiting.number && session->projectCode == waiting.projectCode;
        });
        if (remaining <= 0 || shown)
            continue;
        PhoneInfo info;
        info.number = waiting.number;
        info.origin = waiting.origin;
        info.operatorCode = waiting.operatorCode;
        const Clock::Duration elapsed = std::chrono::seconds(PhoneSession::lifetimeSeconds - remaining);
        auto session = std::make_shared<PhoneSession>(std::move(info), waiting.projectCode, waiting.projectName,
                                                      Clock::instance()->now() - elapsed);
        session->rentedAtMs = waiting.rentedAtMs;
        restored.push_back(std::move(session));
    }
    if (!restored.empty())
        AppLogger::info(QStringLiteral("恢复上次等待中的号码: %1个").arg(restored.size()), QStringLiteral("NumberRecord"));
    // Older than every number shown: after them, in their own order.
    for (const SessionPtr &session : restored) {
        _sessions.push_back(session);
        _startCodeCheckTimer(session);
        emit sessionAdded(session, _sessions.size() - 1);
    }
    saveRecord();
}

void NumberSessions::saveRecord()
{
    if (!_account)
        return;
    std::vector<WaitingNumber> waiting;
    for (const SessionPtr &session : _sessions)
        if (session->isWaiting())
            waiting.push_back(WaitingNumber{session->phoneInfo.number, session->projectCode, session->projectName,
                                            session->phoneInfo.origin, session->phoneInfo.operatorCode,
                                            session->rentedAtMs});
    WaitingNumbersRecord(_recordDirectory).save(*_account, waiting);
}
