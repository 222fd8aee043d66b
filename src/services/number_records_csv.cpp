#include "services/number_records_csv.h"

#include "models/phone_session_model.h"

#include <QSaveFile>

#include <algorithm>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Formula-guarded and quoted fields joined with commas, ended with CR LF.
QString line(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &each : fields)
        written.append(NumberRecordsCsv::field(each));
    return written.join(QLatin1Char(',')) + kLineEnd;
}

} // namespace

QStringList NumberRecordsCsv::header()
{
    return {QStringLiteral("项目"),     QStringLiteral("号码"), QStringLiteral("归属地/运营商"),
            QStringLiteral("租用时间"), QStringLiteral("状态"), QStringLiteral("短信内容"),
            QStringLiteral("验证码")};
}

QStringList NumberRecordsCsv::row(const PhoneSession &session, const QString &originText)
{
    const QString rentedAt = session.rentedAtMs > 0 ? QDateTime::fromMSecsSinceEpoch(session.rentedAtMs)
                                                          .toLocalTime()
                                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                    : QString();
    return {session.projectName,
            session.phoneInfo.number,
            originText,
            rentedAt,
            stateText(session),
            session.content.value_or(QString()),
            session.code.value_or(QString())};
}

QString NumberRecordsCsv::stateText(const PhoneSession &session)
{
    // In the order the card decides: an SMS wins over the time that has run out meanwhile.
    if (session.hasSms())
        return QStringLiteral("已收到");
    if (session.isHandedBack())
        return QStringLiteral("已释放");
    if (session.isExpired())
        return QStringLiteral("已过期");
    return QStringLiteral("等待中");
}

QString NumberRecordsCsv::field(const QString &text)
{
    QString value = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!value.isEmpty() && formulaStarts.contains(value.front()))
        value.prepend(QLatin1Char('\''));
    // Quoted where a comma, quote or line break would end it, and also where spreadsheet programs
    // may split (a semicolon or a tab: LibreOffice's import offers both as separators beside the
    // comma, and Excel splits at semicolons where a comma is the decimal sign).
    static const QString specials = QStringLiteral(",\"\r\n;\t");
    const bool quoted = std::any_of(value.cbegin(), value.cend(), [](QChar c) { return specials.contains(c); });
    if (!quoted)
        return value;
    value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QByteArray NumberRecordsCsv::document(const std::vector<std::shared_ptr<PhoneSession>> &sessions,
                                      const OriginText &originText)
{
    QString text = line(header());
    for (const std::shared_ptr<PhoneSession> &session : sessions)
        text += line(row(*session, originText(*session)));
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString NumberRecordsCsv::defaultFileName(const QDateTime &now)
{
    return QStringLiteral("号码记录-%1.csv").arg(now.toString(QStringLiteral("yyyyMMdd-HHmm")));
}

std::optional<QString> NumberRecordsCsv::save(const QString &path, const QByteArray &data)
{
    // The data goes to a temporary file beside the target, which replaces the target only once it
    // is all written; a failure on the way removes the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
