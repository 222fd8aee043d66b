#pragma once

#include <QString>

#include <functional>
#include <optional>

class QMimeData;

// Every copy of the client goes through here. A plain copy puts the text on the clipboard; a
// private copy (verification codes) marks it as well, so that clipboard managers leave it out of
// their history and out of cloud clipboards: on Windows the registered formats
// "ExcludeClipboardContentFromMonitorProcessing" (present), "CanIncludeInClipboardHistory" and
// "CanUploadToCloudClipboard" (each a DWORD 0), on X11 and Wayland the type
// "x-kde-passwordManagerHint" with the value "secret".
class Clipboard
{
public:
    enum class Kind { Plain, Private };

    // Tests replace where copies go; an empty backend is the system clipboard.
    struct Backend
    {
        // Takes the copy; why not when it was not taken.
        std::function<std::optional<QString>(const QString &text, Kind kind)> copy;
    };

    // Nothing once the clipboard holds text (read back: the system clipboard reports nothing),
    // otherwise why not ("剪贴板不可用", "剪贴板未接受文本").
    static std::optional<QString> copy(const QString &text, Kind kind = Kind::Plain);
    static std::optional<QString> copyPrivately(const QString &text) { return copy(text, Kind::Private); }

    // The data a copy of kind puts on the clipboard (the caller owns it).
    static QMimeData *mimeDataFor(const QString &text, Kind kind);

    static void setBackend(Backend backend);
};
