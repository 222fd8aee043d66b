/*
 * Makes repeatable test payloads in memory: seeded noise, and one-entry ZIP archives that can be
 * padded to a wanted length.
 */
#include "support/zip_fixtures.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace ZipFixtures {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes the bytes the same on each run.
    QRandomGenerator generator(71215);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray zipOf(const QByteArray &content, qsizetype size, const QString &comment)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    if (!comment.isEmpty())
        zip.setComment(comment);
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("payload.bin")), nullptr, 0, 0, 0))
        return {};
    entry.write(content);
    entry.close();
    zip.close();
    const QByteArray archive = buffer.data();
    // A comment marks the padding pass, so the recursion ends there.
    if (size <= 0 || archive.size() == size || !comment.isEmpty())
        return archive;
    // Each comment character adds one byte: a bare archive of 200 bytes with size 256 is built
    // again with 56 of them.
    return zipOf(content, size, QString(int(size - archive.size()), QLatin1Char('x')));
}

} // namespace ZipFixtures
