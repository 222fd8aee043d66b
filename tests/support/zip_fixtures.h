#pragma once

#include <QByteArray>
#include <QString>

// Update packages for the tests: bytes that are no archive, and small archives of a given size.
namespace ZipFixtures {

// size bytes of noise, the same on every run.
QByteArray randomBytes(qsizetype size);
// A ZIP archive holding content as one stored entry; padded with an archive comment to exactly
// size bytes when size is given.
QByteArray zipOf(const QByteArray &content, qsizetype size = 0, const QString &comment = QString());

} // namespace ZipFixtures
