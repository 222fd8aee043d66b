#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a Windows program (a PE file) brings with it: the DLLs its import tables name and its
// manifest.
namespace PortableExecutable {

// The DLL names of the import directory, then those of the delay-load directory, as written in the
// file; nothing, with error set, when image is no PE file or its tables cannot be read.
std::optional<QStringList> importedDlls(const QByteArray &image, QString *error);

// The program's manifest (the resource of type RT_MANIFEST, 24); nothing, with error set, when it
// has none or image is no PE file.
std::optional<QByteArray> manifest(const QByteArray &image, QString *error);

} // namespace PortableExecutable
