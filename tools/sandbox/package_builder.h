#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

struct zip;
struct zip_source;

// Writes an update package in memory: a ZIP archive whose entries carry Unix permissions, so that
// executables stay executable when the updater unpacks them. Written with libzip, whose archives
// pass the updater's consistency check (local headers agreeing with the central directory).
class PackageBuilder
{
public:
    PackageBuilder();
    ~PackageBuilder();

    PackageBuilder(const PackageBuilder &) = delete;
    PackageBuilder &operator=(const PackageBuilder &) = delete;

    // The archive of path: a file as its only entry, or a directory's content (sub-directories
    // included, links followed) at the archive's top level; nothing, with error set, on failure.
    static std::optional<QByteArray> packageOf(const QString &path, QString *error);

    bool addFile(const QString &name, const QByteArray &content,
                 QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther);
    // An entry with a raw Unix mode, file type included (0100644 a file, 0040755 a directory,
    // 0120777 a symbolic link whose content is its target). Names are written as given (UTF-8),
    // also those an updater must refuse.
    bool addEntry(const QString &name, const QByteArray &content, quint32 unixMode);
    bool addPath(const QString &path);

    // Closes the archive and gives its bytes; nothing after any failure.
    std::optional<QByteArray> finish();
    const QString &errorText() const { return _error; }

private:
    bool fail(const QString &error);

    // The archive's bytes, kept past the archive's closing.
    zip_source *_bytes = nullptr;
    zip *_zip = nullptr;
    QString _error;
};
