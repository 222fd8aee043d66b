#include "safe_extractor.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace {

// One entry of the package as it will be written.
struct PlannedEntry
{
    QString target; // full path inside the target directory
    bool directory = false;
    // Unix permissions stored in the package, when it has any.
    std::optional<QFile::Permissions> permissions;
};

QString withSlashes(const QString &name)
{
    QString normalised = name;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalised;
}

// Empties dir, or creates it. A symbolic link in its place is refused: emptying it would empty
// whatever it points to.
bool makeEmptyDir(const QString &dir, QString *error)
{
    const QFileInfo info(dir);
    if (info.isSymLink()) {
        *error = QStringLiteral("目录是符号链接: ") + dir;
        return false;
    }
    if (info.exists() && !info.isDir()) {
        *error = QStringLiteral("路径已被文件占用: ") + dir;
        return false;
    }
    if (info.exists() && !QDir(dir).removeRecursively()) {
        *error = QStringLiteral("无法清空目录: ") + dir;
        return false;
    }
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("无法创建目录: ") + dir;
        return false;
    }
    return true;
}

bool writeEntry(QuaZip &zip, const QString &target, QString *error)
{
    if (!QDir().mkpath(QFileInfo(target).path())) {
        *error = QStringLiteral("无法创建目录: ") + QFileInfo(target).path();
        return false;
    }
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取条目: ") + target;
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error =
            QStringLiteral("无法写入文件: ") + target + QStringLiteral(" (") + out.errorString() + QLatin1Char(')');
        return false;
    }
    char buffer[64 * 1024];
    qint64 read = 0;
    while ((read = in.read(buffer, sizeof buffer)) > 0) {
        if (out.write(buffer, read) != read) {
            *error =
                QStringLiteral("无法写入文件: ") + target + QStringLiteral(" (") + out.errorString() + QLatin1Char(')');
            return false;
        }
    }
    // Closing the entry checks its CRC.
    in.close();
    if (read < 0 || in.getZipError() != UNZ_OK) {
        *error = QStringLiteral("条目已损坏: ") + target;
        return false;
    }
    if (!out.flush()) {
        *error = QStringLiteral("无法写入文件: ") + target;
        return false;
    }
    return true;
}

} // namespace

QString SafeExtractor::refusalOf(const QString &entryName)
{
    const QString name = withSlashes(entryName);
    if (name.isEmpty())
        return QStringLiteral("条目名称为空");
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch())
        return QStringLiteral("条目使用绝对路径: ") + entryName;
    if (name.contains(QStringLiteral("..")))
        return QStringLiteral("条目名称包含\"..\": ") + entryName;
    // No valid file name on Windows holds a colon (drive letters, alternate data streams).
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("条目名称包含\":\": ") + entryName;
    return {};
}

bool SafeExtractor::fail(const QString &error)
{
    _error = error;
    return false;
}

bool SafeExtractor::extract(const QString &packagePath, const QString &targetDir)
{
    _error.clear();
    _fileCount = 0;
    _payloadDir.clear();
    const QString root = QDir::cleanPath(targetDir);
    QString error;
    if (!makeEmptyDir(root, &error))
        return fail(error);

    QuaZip zip(packagePath);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("无法打开更新包 (不是有效的ZIP文件?): ") + packagePath);

    // Every entry is checked before anything is written.
    std::vector<PlannedEntry> plan;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(QStringLiteral("无法读取更新包目录"));
        const QString refusal = refusalOf(info.name);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (info.isSymbolicLink())
            return fail(QStringLiteral("条目是符号链接: ") + info.name);
        const QString name = withSlashes(info.name);
        PlannedEntry entry;
        entry.directory = name.endsWith(QLatin1Char('/'));
        entry.target = QDir::cleanPath(root + QLatin1Char('/') + name);
        if (entry.target == root && entry.directory)
            entry.target.clear(); // "./": the directory itself
        else if (!entry.target.startsWith(root + QLatin1Char('/')))
            return fail(QStringLiteral("条目路径超出解压目录: ") + info.name);
        if ((info.externalAttr >> 16) != 0)
            entry.permissions = info.getPermissions() | QFile::ReadOwner | QFile::ReadUser;
        plan.push_back(entry);
    }
    if (zip.getZipError() != UNZ_OK)
        return fail(QStringLiteral("无法读取更新包目录"));

    const auto failAndEmpty = [&](const QString &failure) {
        zip.close();
        QString ignored;
        makeEmptyDir(root, &ignored);
        return fail(failure);
    };
    size_t index = 0;
    for (bool more = zip.goToFirstFile(); more && index < plan.size(); more = zip.goToNextFile(), ++index) {
        const PlannedEntry &entry = plan[index];
        if (entry.target.isEmpty())
            continue;
        if (entry.directory) {
            if (!QDir().mkpath(entry.target))
                return failAndEmpty(QStringLiteral("无法创建目录: ") + entry.target);
            continue;
        }
        if (!writeEntry(zip, entry.target, &error))
            return failAndEmpty(error);
        if (entry.permissions && !QFile::setPermissions(entry.target, *entry.permissions))
            return failAndEmpty(QStringLiteral("无法设置权限: ") + entry.target);
        ++_fileCount;
    }
    zip.close();
    if (_fileCount == 0)
        return failAndEmpty(QStringLiteral("更新包中没有文件"));

    const QFileInfoList top =
        QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    _payloadDir = top.size() == 1 && top.first().isDir() ? top.first().absoluteFilePath() : root;
    return true;
}
