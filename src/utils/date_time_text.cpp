/*
 * Turns a time stamp into UTC text to the minute: a regular expression splits it, the numbers are
 * range-checked, a zone offset is subtracted, and the shifted date and time are formatted. Text
 * that fails a check yields nullopt.
 */
#include "utils/date_time_text.h"

#include <QDateTime>
#include <QRegularExpression>

namespace DateTimeText {

std::optional<QString> utcMinutes(const QString &text, TimePart time)
{
    // Groups: 1-3 date, 4-5 hour and minute, 6 seconds, 7 "Z", 8-10 sign, hours and minutes of
    // the offset. The optional time part only wraps them; the numbering stays.
    static const QString timeAndZone =
        QStringLiteral("[Tt ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,][0-9]+)?)?"
                       "(?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?");
    static const QString date = QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})");
    static const QRegularExpression withTime(date + timeAndZone + QLatin1Char('$'));
    static const QRegularExpression dateOrWithTime(date + QStringLiteral("(?:") + timeAndZone +
                                                   QStringLiteral(")?$"));
    const QRegularExpressionMatch match = (time == TimePart::Required ? withTime : dateOrWithTime).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A group that took no part captures an empty string, which toInt() turns into 0, so an absent
    // time, second or offset minute needs no case of its own.
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate day(number(1), number(2), number(3));
    const int hour = number(4); // 0 for a date alone
    const int minute = number(5);
    const int second = number(6); // 0 when absent
    // QDate rejects days such as 30 February; a leap second (60) and hour 24 are refused too.
    if (!day.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // Seconds are only checked, then dropped: the result is cut to the minute, not rounded.
    QDateTime dateTime(day, QTime(hour, minute), Qt::UTC);
    if (match.hasCaptured(8)) {
        const int offsetHours = number(9);
        const int offsetMinutes = number(10);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // For 2024-01-01T07:30+08:00 the sign is 1, so 28800 seconds are taken off and the result
        // is 2023-12-31 23:30.
        const int sign = match.captured(8) == QLatin1String("-") ? -1 : 1;
        // The written time minus the zone's offset is UTC.
        dateTime = dateTime.addSecs(-sign * (offsetHours * 3600 + offsetMinutes * 60));
    }
    const QDate shownDate = dateTime.date();
    const QTime shownTime = dateTime.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(shownDate.year())
        .arg(shownDate.month(), 2, 10, QLatin1Char('0'))
        .arg(shownDate.day(), 2, 10, QLatin1Char('0'))
        .arg(shownTime.hour(), 2, 10, QLatin1Char('0'))
        .arg(shownTime.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace DateTimeText
