/*
 * Settles which server the client talks to, where a run-time override wins over the environment
 * variable and that over the build's value, and decides which server addresses are acceptable.
 */
#include "utils/app_config.h"

#include "build_config.h"

#include <QHostAddress>
#include <QUrl>

#include <optional>

namespace {

std::optional<QString> &overriddenBaseUrl()
{
    static std::optional<QString> value;
    return value;
}

QString withoutTrailingSlash(QString url)
{
    // Removes repeated slashes too, so "host//" becomes "host" and a path starting with a slash
    // can be appended.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

QString AppConfig::apiBaseUrl()
{
    if (overriddenBaseUrl())
        return *overriddenBaseUrl();
    const QString fromEnv = qEnvironmentVariable("VELMORA_API_BASE_URL");
    if (!fromEnv.isEmpty())
        return withoutTrailingSlash(fromEnv);
    return QString::fromUtf8(BuildConfig::apiBaseUrl);
}

QString AppConfig::customerServiceUrl()
{
    return QString::fromUtf8(BuildConfig::customerServiceUrl);
}

void AppConfig::setApiBaseUrl(const QString &url)
{
    // An empty url still counts as an override, because the optional then holds a value.
    overriddenBaseUrl() = withoutTrailingSlash(url);
}

bool AppConfig::isAllowedServerUrl(const QString &url)
{
    return isAllowedServerUrl(QUrl(url));
}

bool AppConfig::isAllowedServerUrl(const QUrl &parsed)
{
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !parsed.host().isEmpty();
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only numeric addresses parse here; another host name gives a null address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
