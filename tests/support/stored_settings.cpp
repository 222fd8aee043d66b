/*
 * Turns stored settings into plain text a test can search, either from the raw files below a
 * directory or through QSettings for the preference store.
 */
#include "stored_settings.h"

#include "utils/storage_helper.h"

#include <QDirIterator>
#include <QFile>

namespace StoredSettings {

QSettings preferences()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                     StorageHelper::preferencesApplication());
}

QString filesText(const QString &dir)
{
    QString all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened adds nothing to the text.
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

QString preferencesText()
{
    QSettings settings = preferences();
    QString all;
    // allKeys() includes keys inside groups, which appear as group/key=value.
    for (const QString &key : settings.allKeys())
        all += key + QLatin1Char('=') + settings.value(key).toString() + QLatin1Char('\n');
    return all;
}

} // namespace StoredSettings
