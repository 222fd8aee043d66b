#pragma once

#include "models/json.h"
#include "models/phone_info_model.h"
#include "utils/clock.h"
#include "utils/poller.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

// One SMS record of the code query: the text, the code and the platform's id of the record.
struct SmsCode
{
    QString content;
    QString code;
    std::optional<std::int64_t> id;

    // An SMS has arrived when its text or its code is not empty.
    bool hasArrived() const { return !content.isEmpty() || !code.isEmpty(); }
};

// The answer of the code query: its first SMS record, if it holds one.
struct PhoneCodeData
{
    std::optional<SmsCode> first;

    // body must be an object whose "data" is an array or null; the first element must be an
    // object with "content" and "code" texts (or null), "id" an integer (or null) and, when given,
    // "receiveTime" a readable date and time. Throws JsonReadError otherwise.
    static PhoneCodeData fromAnswer(const Json &body);
};

// A rented number, from its rental until it is released, blacklisted, expires or its owner goes
// away. Times are read from the clock seam.
class PhoneSession
{
public:
    static constexpr std::int64_t lifetimeSeconds = 600; // without a code, dropped after this
    static constexpr std::int64_t lockSeconds = 10;      // release and blacklist wait this long

    // Where the number stands in being handed back to the platform.
    enum class HandBack {
        Waiting,      // rented, nothing sent yet
        OperationOut, // a release or blacklist of it is on its way
        HandedBack,   // released (with its SMS or by the user) or blacklisted
        Failed,       // its release failed; retrying says whether it is tried again
    };
    // The request of an operation that is out.
    enum class Operation { None, AutoRelease, Release, Blacklist };

    PhoneSession(PhoneInfo phoneInfo, QString projectCode, QString projectName,
                 Clock::Duration startTime = Clock::instance()->now());
    ~PhoneSession();
    PhoneSession(const PhoneSession &) = delete;
    PhoneSession &operator=(const PhoneSession &) = delete;

    PhoneInfo phoneInfo;
    QString projectCode;
    QString projectName;
    Clock::Duration startTime;
    // The code polling while the session polls.
    QPointer<Poller> codeTimer;
    std::optional<QString> content;
    std::optional<QString> code;
    std::optional<std::int64_t> id;
    // A code query for the number is out; ticks send no other one meanwhile.
    bool queryInFlight = false;
    HandBack handBack = HandBack::Waiting;
    Operation operation = Operation::None;
    // The release with its SMS failed on the connection or the server and is tried again.
    bool retryingRelease = false;
    // Automatic releases that failed in a row (the wait before the next try doubles with each).
    int failedReleases = 0;
    // Its code (or SMS) was put on the clipboard as it arrived.
    bool copiedOnArrival = false;
    // Wall-clock time of the rental (ms since the epoch), kept across restarts of the client.
    qint64 rentedAtMs = 0;

    // Whole seconds since startTime, truncated towards zero.
    std::int64_t elapsedSeconds() const;
    bool hasReceivedCode() const { return code && !code->isEmpty(); }
    // An SMS has been stored (its text, its code or both): the number was handed back with it.
    bool hasSms() const { return hasReceivedCode() || (content && !content->isEmpty()); }
    // A release or blacklist of the number is on its way: nothing else is sent for it meanwhile.
    bool isOperationOut() const { return handBack == HandBack::OperationOut; }
    bool isHandedBack() const { return handBack == HandBack::HandedBack; }
    // Rented and still waiting for its SMS: no SMS, not handed back.
    bool isWaiting() const { return !hasSms() && !isHandedBack(); }
    // 0 once an SMS is there; otherwise 600 minus the elapsed seconds (negative when over).
    std::int64_t remainingSeconds() const;
    bool isExpired() const { return elapsedSeconds() >= lifetimeSeconds; }
    bool canOperateButtons() const { return elapsedSeconds() >= lockSeconds; }

    void updateCodeInfo(std::optional<QString> code, std::optional<QString> content, std::optional<std::int64_t> id);
    // Ends the polling; safe to call any number of times, also from the timer's own tick.
    void stopTimer();
};
