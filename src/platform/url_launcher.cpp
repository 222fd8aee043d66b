#include "platform/url_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>

namespace {

UrlLauncher::Backend &backend()
{
    static UrlLauncher::Backend current;
    return current;
}

// The platform's own command for opening an address, started without a shell.
std::optional<QString> openWithPlatformCommand(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return QStringLiteral("无法打开链接: ") + url.toString();
    // Fully encoded, the address holds no blanks or quotes and begins with its scheme's letters, so
    // the opener cannot take it for an option.
    const QString address = url.toString(QUrl::FullyEncoded);
#if defined(Q_OS_WIN)
    const QString program = QStringLiteral("rundll32.exe");
    const QStringList arguments{QStringLiteral("url.dll,FileProtocolHandler"), address};
#elif defined(Q_OS_MACOS)
    const QString program = QStringLiteral("/usr/bin/open");
    const QStringList arguments{address};
#else
    const QString program = QStringLiteral("xdg-open");
    const QStringList arguments{address};
#endif
    if (QProcess::startDetached(program, arguments))
        return std::nullopt;
    return QStringLiteral("无法启动 ") + program;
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
    return launch(url, Mode::externalApplication);
}

std::optional<QString> UrlLauncher::launch(const QUrl &url, Mode mode)
{
    if (backend().launchIn)
        return backend().launchIn(url, mode);
    if (backend().launch)
        return backend().launch(url);
    if (mode == Mode::platformDefault)
        return openWithPlatformCommand(url);
    if (QDesktopServices::openUrl(url))
        return std::nullopt;
    return QStringLiteral("无法打开链接: ") + url.toString();
}

void UrlLauncher::setBackend(Backend replacement)
{
    backend() = std::move(replacement);
}
