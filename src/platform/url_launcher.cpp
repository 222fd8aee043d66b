#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace {

UrlLauncher::Backend &backend()
{
    static UrlLauncher::Backend current;
    return current;
}

} // namespace

bool UrlLauncher::canLaunch(const QUrl &url)
{
    if (backend().canLaunch)
        return backend().canLaunch(url);
    return url.isValid() && !url.scheme().isEmpty();
}

std::optional<QString> UrlLauncher::launch(const QUrl &url)
{
    if (backend().launch)
        return backend().launch(url);
    if (QDesktopServices::openUrl(url))
        return std::nullopt;
    return QStringLiteral("无法打开链接: ") + url.toString();
}

void UrlLauncher::setBackend(Backend replacement)
{
    backend() = std::move(replacement);
}
