/*
 * Builds a ZIP archive in a memory buffer through libzip. packageOf() drives one builder through
 * its whole life: addPath() collects the files, addFile() adds the type bits to their permissions,
 * addEntry() writes each one, and finish() closes the archive and reads the buffer back. The first
 * failure stays in _error, after which addEntry() and finish() refuse to work, so a partly filled
 * archive is not handed out.
 */
#include "package_builder.h"

#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Octal file type bits of a Unix mode. They lie above the permission bits, so the two are joined
// with a plain OR.
constexpr quint32 kRegularFile = 0100000;
constexpr quint32 kFileTypeMask = 0170000;
constexpr quint32 kDirectory = 0040000;

// Maps the flags one by one because Qt's values are not those of a Unix mode. ReadOwner,
// WriteOwner, ReadGroup and ReadOther give 0400 + 0200 + 0040 + 0004 = 0644.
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
{
    zip_error_t error;
    zip_error_init(&error);
    _bytes = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (_bytes) {
        // One reference for the archive, one for reading the bytes after it has been closed.
        zip_source_keep(_bytes);
        _zip = zip_open_from_source(_bytes, ZIP_TRUNCATE, &error);
        // libzip takes over a reference only when opening succeeds, so on failure that one is
        // given back here; the destructor frees the other.
        if (!_zip)
            zip_source_free(_bytes);
    }
    if (!_zip)
        _error = QStringLiteral("cannot create the archive: ") + QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
}

PackageBuilder::~PackageBuilder()
{
    // _zip is null after a successful finish(). Otherwise the unfinished archive is dropped
    // without being written, which also releases its reference to the buffer.
    if (_zip)
        zip_discard(_zip);
    if (_bytes)
        zip_source_free(_bytes);
}

std::optional<QByteArray> PackageBuilder::packageOf(const QString &path, QString *error)
{
    PackageBuilder builder;
    const bool added = builder.addPath(path);
    std::optional<QByteArray> archive = added ? builder.finish() : std::nullopt;
    if (!archive && error)
        *error = builder.errorText();
    return archive;
}

// Keeps only the first error, so that a later "the archive is closed" does not hide the cause.
// Returns false so that callers can fail and return in one statement.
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
    if (!_error.isEmpty() || !_zip)
        return fail(QStringLiteral("the archive is closed"));
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = -1;
    // The type is compared under the mask: 0040755 & 0170000 is 0040000, a directory, whose
    // content is ignored.
    if ((unixMode & kFileTypeMask) == kDirectory) {
        index = zip_dir_add(_zip, utf8.constData(), ZIP_FL_ENC_UTF_8);
    } else {
        // libzip reads the content when the archive is closed: it gets a copy that it frees.
        void *copy = content.isEmpty() ? nullptr : std::malloc(size_t(content.size()));
        if (copy)
            std::memcpy(copy, content.constData(), size_t(content.size()));
        // The final 1 hands copy to the source, which frees it; from here on, freeing the source
        // is enough.
        zip_source_t *data = zip_source_buffer(_zip, copy, zip_uint64_t(copy ? content.size() : 0), 1);
        if (!data) {
            std::free(copy);
            return fail(QStringLiteral("cannot add ") + name);
        }
        index = zip_file_add(_zip, utf8.constData(), data, ZIP_FL_ENC_UTF_8);
        // zip_file_add owns the source only when it succeeds.
        if (index < 0)
            zip_source_free(data);
    }
    // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: 0100644 is 0x81A4
    // and is stored as 0x81A40000.
    if (index < 0 ||
        zip_file_set_external_attributes(_zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, unixMode << 16) != 0)
        return fail(QStringLiteral("cannot add ") + name + QStringLiteral(": ") +
                    QString::fromUtf8(zip_strerror(_zip)));
    return true;
}

bool PackageBuilder::addPath(const QString &path)
{
    const QFileInfo info(path);
    QStringList files;
    QString base;
    if (info.isDir()) {
        base = info.absoluteFilePath();
        // Only files are listed, so an empty directory leaves no entry.
        QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // The iterator promises no order; sorting makes the order of entries repeatable.
        std::sort(files.begin(), files.end());
        if (files.isEmpty())
            return fail(QStringLiteral("no files in ") + path);
    } else if (info.isFile()) {
        // With the parent directory as base, a single file is stored under its bare name.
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
    if (!_error.isEmpty() || !_zip) {
        fail(QStringLiteral("the archive is closed"));
        return std::nullopt;
    }
    if (zip_close(_zip) != 0) {
        fail(QStringLiteral("cannot finish the archive: ") + QString::fromUtf8(zip_strerror(_zip)));
        return std::nullopt;
    }
    // A successful zip_close has freed the archive, so the destructor must not discard it. After a
    // failed one _zip stays set and is discarded there.
    _zip = nullptr;
    QByteArray bytes;
    bool read = zip_source_open(_bytes) == 0;
    if (read) {
        // The size comes from seeking to the end; the position must return to the start before
        // reading.
        read = zip_source_seek(_bytes, 0, SEEK_END) == 0;
        const zip_int64_t size = read ? zip_source_tell(_bytes) : -1;
        read = size >= 0 && zip_source_seek(_bytes, 0, SEEK_SET) == 0;
        if (read) {
            bytes.resize(qsizetype(size));
            read = zip_source_read(_bytes, bytes.data(), zip_uint64_t(size)) == size;
        }
        zip_source_close(_bytes);
    }
    if (!read) {
        fail(QStringLiteral("cannot read the archive back"));
        return std::nullopt;
    }
    return bytes;
}
