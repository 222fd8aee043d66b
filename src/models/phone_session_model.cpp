#include "models/phone_session_model.h"

#include "models/json_reader.h"

#include <QDateTime>

namespace {

// "receiveTime" as the platform writes it: ISO 8601, with a blank or a "T" between date and time.
bool isDateTime(const QString &text)
{
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    return QDateTime::fromString(iso, Qt::ISODateWithMs).isValid() || QDateTime::fromString(iso, Qt::ISODate).isValid();
}

} // namespace

PhoneCodeData PhoneCodeData::fromAnswer(const Json &body)
{
    const Json &object = JsonReader::object(body, "PhoneCode");
    PhoneCodeData answer;
    const Json *records = JsonReader::optionalArray(object, "data");
    if (!records || records->empty())
        return answer;
    const Json &record = JsonReader::object(records->front(), "data[0]");
    SmsCode sms;
    sms.content = JsonReader::text(record, "content");
    sms.code = JsonReader::text(record, "code");
    sms.id = JsonReader::optionalInteger(record, "id");
    // A record without text and code is "no SMS yet", whatever its time says (a platform may send
    // "receiveTime": "" until the SMS comes).
    if (!sms.hasArrived())
        return answer;
    if (const auto received = JsonReader::optionalText(record, "receiveTime"); received && !isDateTime(*received))
        throw JsonReadError("receiveTime", "日期时间", record.at("receiveTime"));
    answer.first = std::move(sms);
    return answer;
}

PhoneSession::PhoneSession(PhoneInfo phoneInfo, QString projectCode, QString projectName, Clock::Duration startTime)
    : phoneInfo(std::move(phoneInfo))
    , projectCode(std::move(projectCode))
    , projectName(std::move(projectName))
    , startTime(startTime)
    , rentedAtMs(QDateTime::currentMSecsSinceEpoch())
{
}

PhoneSession::~PhoneSession()
{
    stopTimer();
}

std::int64_t PhoneSession::elapsedSeconds() const
{
    const auto elapsed = Clock::instance()->now() - startTime;
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

std::int64_t PhoneSession::remainingSeconds() const
{
    return hasSms() ? 0 : lifetimeSeconds - elapsedSeconds();
}

void PhoneSession::updateCodeInfo(std::optional<QString> newCode, std::optional<QString> newContent,
                                  std::optional<std::int64_t> newId)
{
    code = std::move(newCode);
    content = std::move(newContent);
    id = newId;
}

void PhoneSession::stopTimer()
{
    if (!codeTimer)
        return;
    // The tick that stops its own polling is still running in it: stop now, delete afterwards.
    codeTimer->stop();
    codeTimer->deleteLater();
    codeTimer = nullptr;
}
