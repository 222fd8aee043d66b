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
    // How an address is handed on.
    enum class Mode {
        // To the program registered for the address, as an application of its own (what launch()
        // without a mode does).
        externalApplication,
        // Through the platform's own command for opening addresses (xdg-open, open, or the shell's
        // URL handler on Windows): a second way when the first one fails.
        platformDefault,
    };

    struct Backend
    {
        std::function<bool(const QUrl &)> canLaunch;
        // Nothing when the address was handed to the platform; otherwise why it could not be.
        std::function<std::optional<QString>(const QUrl &)> launch;
        // The same with the mode asked for; when empty, launch serves every mode.
        std::function<std::optional<QString>(const QUrl &, Mode)> launchIn = {};
    };

    // Whether some program can open url (a valid address with a scheme).
    static bool canLaunch(const QUrl &url);
    // Opens url in an external application; nothing on success, otherwise the error.
    static std::optional<QString> launch(const QUrl &url);
    // Opens url in the given way; nothing on success, otherwise the error. The platform default
    // takes only valid absolute addresses, handed to the opener as one argument, never through a shell.
    static std::optional<QString> launch(const QUrl &url, Mode mode);

    // Replaces the platform's launcher until reset (an empty Backend restores it).
    static void setBackend(Backend backend);
};
