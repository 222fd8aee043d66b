#include "platform/file_picker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <coroutine>

namespace {

FilePicker::Backend &backend()
{
    static FilePicker::Backend current;
    return current;
}

FilePicker::SaveBackend &saveBackend()
{
    static FilePicker::SaveBackend current;
    return current;
}

// "jpg" for "*.jpg", ".jpg" or "jpg".
QString bareExtension(QString extension)
{
    while (extension.startsWith(QLatin1Char('*')) || extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
}

// "图片文件 (*.jpg *.jpeg *.png)" for {"图片文件", {"jpg", "jpeg", "png"}}.
QString nameFilter(const FilePicker::TypeGroup &types)
{
    QStringList patterns;
    for (const QString &given : types.extensions) {
        const QString extension = bareExtension(given);
        if (!extension.isEmpty())
            patterns.append(QStringLiteral("*.") + extension);
    }
    return types.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Waits for the dialog to finish, or to be destroyed with its parent before that: a plain signal
// await would then never resume, and whoever waits for the choice would wait forever. The
// coroutine is resumed from the event loop, never inside the dialog's own signal, so it may
// delete the dialog. The state is shared because GCC 12 copies awaiters.
class DialogClosed
{
public:
    explicit DialogClosed(QDialog *dialog)
        : _state(std::make_shared<State>())
    {
        _state->dialog = dialog;
    }

    bool await_ready() const noexcept { return !_state->dialog; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        const std::shared_ptr<State> state = _state;
        state->finished = QObject::connect(state->dialog, &QDialog::finished, [state, waiting](int result) {
            state->result = result;
            state->resumeLater(waiting);
        });
        state->destroyed =
            QObject::connect(state->dialog, &QObject::destroyed, [state, waiting] { state->resumeLater(waiting); });
    }

    // The dialog's result; nothing when it was destroyed without finishing.
    std::optional<int> await_resume() const noexcept { return _state->result; }

private:
    struct State
    {
        QPointer<QDialog> dialog;
        std::optional<int> result;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;

        void resumeLater(std::coroutine_handle<> waiting)
        {
            QObject::disconnect(finished);
            QObject::disconnect(destroyed);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        }
    };
    std::shared_ptr<State> _state;
};

// Shows dialog (open(), not exec(): the dialog is window-modal and no nested event loop runs under
// the caller) and gives the files chosen in it.
QCoro::Task<FilePicker::Result> runDialog(QPointer<QFileDialog> dialog, QPointer<QWidget> owner)
{
    dialog->open();
    const std::optional<int> result = co_await DialogClosed(dialog);
    FilePicker::Result picked;
    if (!dialog || !result) {
        picked.error = QStringLiteral("文件选择窗口已关闭");
        co_return picked;
    }
    if (*result == QDialog::Accepted)
        picked.files = dialog->selectedFiles();
    dialog->deleteLater();
    // Give the keyboard back to the window the dialog was opened from: not every window manager
    // re-activates it when the dialog's own window goes away.
    if (owner && owner->window()->isVisible())
        owner->window()->activateWindow();
    co_return picked;
}

QCoro::Task<FilePicker::Result> platformPick(QWidget *parent, FilePicker::TypeGroup types, bool multiple)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(types));
    co_return co_await runDialog(dialog, parent);
}

QCoro::Task<FilePicker::Result> platformSave(QWidget *parent, QString suggestedName, FilePicker::TypeGroup types)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter(types));
    if (!types.extensions.isEmpty())
        dialog->setDefaultSuffix(bareExtension(types.extensions.first()));
    // In the user's documents folder, or the home folder where there is none (a dialog given a
    // missing folder opens the working directory: the installation on Windows). The dialog itself
    // asks before it replaces a file there.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
    dialog->selectFile(suggestedName);
    co_return co_await runDialog(dialog, parent);
}

} // namespace

QCoro::Task<FilePicker::Result> FilePicker::pickFiles(QWidget *parent, TypeGroup types, bool multiple)
{
    // A copy: the backend may be replaced while its dialog is still open.
    const Backend current = backend();
    if (current)
        co_return co_await current(parent, std::move(types), multiple);
    co_return co_await platformPick(parent, std::move(types), multiple);
}

QCoro::Task<FilePicker::Result> FilePicker::saveFile(QWidget *parent, QString suggestedName, TypeGroup types)
{
    const SaveBackend current = saveBackend();
    if (current)
        co_return co_await current(parent, std::move(suggestedName), std::move(types));
    co_return co_await platformSave(parent, std::move(suggestedName), std::move(types));
}

void FilePicker::setBackend(Backend replacement)
{
    backend() = std::move(replacement);
}

void FilePicker::setSaveBackend(SaveBackend replacement)
{
    saveBackend() = std::move(replacement);
}
