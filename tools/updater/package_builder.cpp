/*
 * Builds a zip archive in memory: QuaZip writes into a buffer over a byte array, which is handed
 * out once the archive is closed. packageOf() does it in one call, adding a file or a directory
 * tree and then finishing. Additions run from addPath() through addFile() to addEntry(), which
 * writes one entry with its Unix mode. The first failure stays in _error, and from then on
 * addEntry() and finish() refuse to go on.
 */
#include "package_builder.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint32 kRegularFile = 0100000;

// Maps flag by flag because Qt's values differ from the Unix bits: owner read and write plus group
// and other read give 0400 + 0200 + 0040 + 0004 = 0644. Qt's separate User flags are not in the
// table and have no effect.
quint32 unixPermissionsOf(QFile::Permissions permissions)
{
    quint32 mode = 0;
    const std::pair<QFile::Permission, quint32> bits[] = {
        {QFile::ReadOwner, 0400}, {QFile::WriteOwner, 0200}, {QFile::ExeOwner, 0100},
        {QFile::ReadGroup, 0040}, {QFile::WriteGroup, 0020}, {QFile::ExeGroup, 0010},
        {QFile::ReadOther, 0004}, {QFile::WriteOther, 0002}, {QFile::ExeOther, 0001},
    };
    for (const auto &[permission, bit] : bits)
        if (permissions & permission)
            mode |= bit;
    return mode;
}

} // namespace

PackageBuilder::PackageBuilder()
    : _buffer(&_bytes)
    , _zip(std::make_unique<QuaZip>(&_buffer))
{
    _zip->setUtf8Enabled(true);
    if (!_zip->open(QuaZip::mdCreate))
        _error = QStringLiteral("cannot create the archive");
}

PackageBuilder::~PackageBuilder() = default;

std::optional<QByteArray> PackageBuilder::packageOf(const QString &path, QString *error)
{
    PackageBuilder builder;
    const bool added = builder.addPath(path);
    std::optional<QByteArray> archive = added ? builder.finish() : std::nullopt;
    if (!archive && error)
        *error = builder.errorText();
    return archive;
}

bool PackageBuilder::fail(const QString &error)
{
    if (_error.isEmpty())
        _error = error;
    return false;
}

bool PackageBuilder::addFile(const QString &name, const QByteArray &content, QFile::Permissions permissions)
{
    return addEntry(name, content, kRegularFile | unixPermissionsOf(permissions));
}

bool PackageBuilder::addEntry(const QString &name, const QByteArray &content, quint32 unixMode)
{
    if (!_error.isEmpty())
        return false;
    QuaZipNewInfo info(name);
    info.dateTime = QDateTime::currentDateTime();
    // The upper 16 bits hold the Unix mode: 0100644 is 0x81A4 and is stored as 0x81A40000.
    // SafeExtractor shifts it back down.
    info.externalAttr = unixMode << 16;
    QuaZipFile file(_zip.get());
    if (!file.open(QIODevice::WriteOnly, info))
        return fail(QStringLiteral("cannot add ") + name);
    const bool written = file.write(content) == content.size();
    // Closed before the check, because finishing the entry can itself fail.
    file.close();
    if (!written || file.getZipError() != ZIP_OK)
        return fail(QStringLiteral("cannot write ") + name);
    return true;
}

bool PackageBuilder::addPath(const QString &path)
{
    const QFileInfo info(path);
    QStringList files;
    QString base;
    if (info.isDir()) {
        // Names are relative to the directory itself, so packing /tmp/pkg stores /tmp/pkg/bin/app
        // as "bin/app"; a single file is stored under its bare name. Empty directories leave no
        // entry.
        base = info.absoluteFilePath();
        QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // The iterator promises no order; sorting gives the same tree the same entry order.
        std::sort(files.begin(), files.end());
        if (files.isEmpty())
            return fail(QStringLiteral("no files in ") + path);
    } else if (info.isFile()) {
        base = info.absolutePath();
        files << info.absoluteFilePath();
    } else {
        return fail(QStringLiteral("no such file or directory: ") + path);
    }
    const QDir root(base);
    for (const QString &file : files) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + file);
        if (!addFile(root.relativeFilePath(file), in.readAll(), QFileInfo(file).permissions()))
            return false;
    }
    return true;
}

std::optional<QByteArray> PackageBuilder::finish()
{
    if (!_error.isEmpty())
        return std::nullopt;
    // Closing writes the zip's central directory, so the bytes are complete only after this.
    _zip->close();
    if (_zip->getZipError() != ZIP_OK) {
        fail(QStringLiteral("cannot finish the archive"));
        return std::nullopt;
    }
    return _bytes;
}
