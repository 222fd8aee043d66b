#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Opens addresses in the default browser (or the program registered for them). Tests put a
// backend of their own in place of the platform's.
class UrlLauncher
{
public:
    struct Backend
    {
        std::function<bool(const QUrl &)> canLaunch;
        // Nothing when the address was handed to the platform; otherwise why it could not be.
        std::function<std::optional<QString>(const QUrl &)> launch;
    };

    // Whether some program can open url (a valid address with a scheme).
    static bool canLaunch(const QUrl &url);
    // Opens url in an external application; nothing on success, otherwise the error.
    static std::optional<QString> launch(const QUrl &url);

    // Replaces the platform's launcher until reset (an empty Backend restores it).
    static void setBackend(Backend backend);
};
