#include "services/updater_handover.h"

#include "models/json_reader.h"
#include "services/update_http_client.h"
#include "utils/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString &kTag = UpdateHttpClient::tag;

// The updater's log and its report, beside the extract directory.
QString logPathIn(const QString &updateDirectory)
{
    return QDir(updateDirectory).filePath(QStringLiteral("updater.log"));
}

QString reportPathIn(const QString &updateDirectory)
{
    return QDir(updateDirectory).filePath(QStringLiteral("update_failed.json"));
}

// A directory's path in one spelling: resolved where it exists, separators and case as the file
// system compares them.
QString comparablePath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(canonical.isEmpty() ? path : canonical));
#ifdef Q_OS_WIN
    return clean.toCaseFolded();
#else
    return clean;
#endif
}

// Reports are a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxReportSize = 64 * 1024;
// The start line comes first in a run; a log grown by more than this since is read no further.
constexpr qint64 kMaxLogReadSize = 256 * 1024;

} // namespace

UpdaterHandover::UpdaterHandover(const QString &updateDirectory)
    : _logPath(logPathIn(updateDirectory))
    , _logEnd(QFileInfo(_logPath).size())
{}

bool UpdaterHandover::updaterHasStarted() const
{
    QFile log(_logPath);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    // A log shorter than before has been replaced: all of it is new.
    if (log.size() >= _logEnd && !log.seek(_logEnd))
        return false;
    const QByteArray added = log.read(kMaxLogReadSize);
    return added.contains(QStringLiteral("更新器已启动").toUtf8());
}

std::optional<FailedUpdate> UpdaterHandover::takeFailedUpdate(const QString &updateDirectory,
                                                              const QString &installDirectory)
{
    const QString path = reportPathIn(updateDirectory);
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) {
        content = file.read(kMaxReportSize + 1);
        file.close();
    }
    if (!QFile::remove(path))
        AppLogger::warning(QStringLiteral("无法删除更新失败记录: ") + QDir::toNativeSeparators(path), kTag);
    if (content.isEmpty() || content.size() > kMaxReportSize) {
        AppLogger::warning(QStringLiteral("更新失败记录无法读取，已忽略: ") + QDir::toNativeSeparators(path), kTag);
        return std::nullopt;
    }
    const JsonParseResult parsed = parseJson(std::string_view(content.constData(), size_t(content.size())));
    if (!parsed.value) {
        AppLogger::warning(QStringLiteral("更新失败记录不是有效的JSON，已忽略: ") + parsed.error, kTag);
        return std::nullopt;
    }
    try {
        FailedUpdate failed = FailedUpdate::fromReport(*parsed.value);
        if (comparablePath(failed.installDirectory) != comparablePath(installDirectory)) {
            AppLogger::warning(QStringLiteral("更新失败记录属于其他安装目录，已忽略: ") + failed.installDirectory, kTag);
            return std::nullopt;
        }
        return failed;
    } catch (const JsonReadError &error) {
        AppLogger::warning(QStringLiteral("更新失败记录格式错误，已忽略: ") + QString::fromUtf8(error.what()), kTag);
    }
    return std::nullopt;
}
