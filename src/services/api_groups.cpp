/*
 * Stateless helpers for the API groups, covering log text, access to an answer's payload and query
 * encoding.
 */
#include "services/api_groups.h"

#include <QUrl>

namespace ApiGroups {

QString outcome(bool success, const QString &message)
{
    return (success ? QStringLiteral("成功") : QStringLiteral("失败")) + QStringLiteral(" - ") + message;
}

const Json &dataOf(const Json &answer)
{
    // Static, so the returned reference outlives the call; its value is JSON null.
    static const Json none;
    if (!answer.is_object())
        return answer;
    const auto data = answer.find("data");
    return data == answer.end() ? none : *data;
}

QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

} // namespace ApiGroups
