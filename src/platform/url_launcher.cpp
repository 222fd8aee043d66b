#include "platform/url_launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <qcoro/qcoroprocess.h>

namespace {

UrlLauncher::Backend &backend()
{
    static UrlLauncher::Backend current;
    return current;
}

struct Helper
{
    QString program;
    QStringList arguments;
};

// The helper program that opens address in mode; nothing where the shell answers itself.
std::optional<Helper> helperFor(const QString &address, UrlLauncher::Mode mode)
{
#if defined(Q_OS_WIN)
    if (mode == UrlLauncher::Mode::externalApplication)
        return std::nullopt;
    return Helper{QStringLiteral("rundll32.exe"), {QStringLiteral("url.dll,FileProtocolHandler"), address}};
#elif defined(Q_OS_MACOS)
    if (mode == UrlLauncher::Mode::externalApplication)
        return std::nullopt;
    return Helper{QStringLiteral("/usr/bin/open"), {address}};
#else
    if (mode == UrlLauncher::Mode::externalApplication)
        return Helper{QStringLiteral("xdg-open"), {address}};
    return Helper{QStringLiteral("gio"), {QStringLiteral("open"), address}};
#endif
}

// Runs helper and waits for its answer: nothing once it has exited with 0 or is still at work
// after UrlLauncher::helperAnswerTime, otherwise why it failed.
QCoro::Task<std::optional<QString>> runHelper(Helper helper)
{
    // A program that is not there fails at once, not after the wait for its start.
    if (QStandardPaths::findExecutable(helper.program).isEmpty())
        co_return QStringLiteral("无法启动 ") + helper.program + QStringLiteral(": 找不到程序");
    // Owned by the application, not by this coroutine: a helper still running when the wait ends
    // is left to finish (QProcess would kill it when destroyed).
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(helper.program);
    process->setArguments(helper.arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    const bool started = co_await qCoro(process).waitForStarted(UrlLauncher::helperAnswerTime);
    if (!started) {
        const QString reason = process->errorString();
        process->deleteLater();
        co_return QStringLiteral("无法启动 ") + helper.program + QStringLiteral(": ") + reason;
    }
    const bool finished = co_await qCoro(process).waitForFinished(UrlLauncher::helperAnswerTime);
    if (!finished) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return std::nullopt;
    }
    process->deleteLater();
    if (process->exitStatus() != QProcess::NormalExit)
        co_return helper.program + QStringLiteral(" 异常退出");
    if (process->exitCode() != 0)
        co_return helper.program + QStringLiteral(" 退出码 ") + QString::number(process->exitCode());
    co_return std::nullopt;
}

} // namespace

bool UrlLauncher::canLaunch(const QUrl &url)
{
    if (backend().canLaunch)
        return backend().canLaunch(url);
    return url.isValid() && !url.scheme().isEmpty();
}

QCoro::Task<std::optional<QString>> UrlLauncher::launch(QUrl url)
{
    return launch(std::move(url), Mode::externalApplication);
}

QCoro::Task<std::optional<QString>> UrlLauncher::launch(QUrl url, Mode mode)
{
    if (backend().launchIn)
        co_return backend().launchIn(url, mode);
    if (backend().launch)
        co_return backend().launch(url);
    if (!url.isValid() || url.scheme().isEmpty())
        co_return QStringLiteral("无法打开链接: ") + url.toString();
    // Fully encoded, the address holds no blanks or quotes and begins with its scheme's letters, so
    // a helper cannot take it for an option.
    const QString address = url.toString(QUrl::FullyEncoded);
    if (std::optional<Helper> helper = helperFor(address, mode))
        co_return co_await runHelper(std::move(*helper));
    // The shell's own answer (ShellExecute on Windows, the workspace on macOS) says whether it worked.
    if (QDesktopServices::openUrl(url))
        co_return std::nullopt;
    co_return QStringLiteral("无法打开链接: ") + url.toString();
}

void UrlLauncher::setBackend(Backend replacement)
{
    backend() = std::move(replacement);
}
