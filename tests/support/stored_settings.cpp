/*
 * Opens the preference store by its fixed names and reads settings files back as raw text. Where
 * QSettings paths are redirected, that must happen before preferences() is called.
 */
#include "stored_settings.h"

#include <QDirIterator>
#include <QFile>

namespace StoredSettings {

QSettings preferences()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                     QStringLiteral("VelmoraClient"));
}

QString filesText(const QString &dir)
{
    QString all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Files that cannot be opened are left out of the text.
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

} // namespace StoredSettings
