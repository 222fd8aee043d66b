#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

namespace {

Clipboard::Backend &backend()
{
    static Clipboard::Backend current;
    return current;
}

#ifdef Q_OS_WIN
// A clipboard format registered by name, as Qt's Windows clipboard names it in MIME terms.
QString windowsFormat(const char *name)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1StringView(name));
}
#endif

} // namespace

QMimeData *Clipboard::mimeDataFor(const QString &text, Kind kind)
{
    auto *data = new QMimeData;
    data->setText(text);
    if (kind == Kind::Private) {
#ifdef Q_OS_WIN
        const QByteArray dwordZero(4, '\0');
        data->setData(windowsFormat("ExcludeClipboardContentFromMonitorProcessing"), dwordZero);
        data->setData(windowsFormat("CanIncludeInClipboardHistory"), dwordZero);
        data->setData(windowsFormat("CanUploadToCloudClipboard"), dwordZero);
#else
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
#endif
    }
    return data;
}

std::optional<QString> Clipboard::copy(const QString &text, Kind kind)
{
    if (backend().copy)
        return backend().copy(text, kind);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return QStringLiteral("剪贴板不可用");
    clipboard->setMimeData(mimeDataFor(text, kind));
    if (clipboard->text() != text)
        return QStringLiteral("剪贴板未接受文本");
    return std::nullopt;
}

void Clipboard::setBackend(Backend replacement)
{
    backend() = std::move(replacement);
}
