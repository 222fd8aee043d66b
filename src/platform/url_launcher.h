#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// Opens addresses in the default browser (or the program registered for them), and tells whether
// that worked: where the platform opens through a helper program, its exit is awaited. Tests put
// a backend of their own in place of the platform's.
class UrlLauncher
{
public:
    // How an address is handed on.
    enum class Mode {
        // To the program registered for the address, as an application of its own (what launch()
        // without a mode does): the shell's answer on Windows and macOS, xdg-open elsewhere.
        externalApplication,
        // A second way when the first one fails: the shell's URL handler on Windows, open on
        // macOS, gio open elsewhere.
        platformDefault,
    };

    // How long a helper program may take to answer. One still running then is taken to have the
    // address (some stay with the browser they started) and is left to finish on its own.
    static constexpr std::chrono::milliseconds helperAnswerTime{5000};

    struct Backend
    {
        std::function<bool(const QUrl &)> canLaunch;
        // Nothing when the address was handed on; otherwise why it could not be.
        std::function<std::optional<QString>(const QUrl &)> launch;
        // The same with the mode asked for; when empty, launch serves every mode.
        std::function<std::optional<QString>(const QUrl &, Mode)> launchIn = {};
    };

    // Whether some program can open url (a valid address with a scheme).
    static bool canLaunch(const QUrl &url);
    // Opens url in an external application; completes with nothing once it was handed on,
    // otherwise with the error.
    static QCoro::Task<std::optional<QString>> launch(QUrl url);
    // Opens url in the given way; the same. Helper programs take only valid absolute addresses,
    // handed on as one argument, never through a shell.
    static QCoro::Task<std::optional<QString>> launch(QUrl url, Mode mode);

    // Replaces the platform's launcher until reset (an empty Backend restores it).
    static void setBackend(Backend backend);
};
