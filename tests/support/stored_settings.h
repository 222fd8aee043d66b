#pragma once

#include <QSettings>
#include <QString>

// What the client keeps in its preference store, as tests look at it.
namespace StoredSettings {

// The client's own preference store.
QSettings preferences();
// Everything written below a settings directory, as one text (to prove a secret is not in it).
QString filesText(const QString &dir);
// Every key and value of the client's preference store, as one text.
QString preferencesText();

} // namespace StoredSettings
