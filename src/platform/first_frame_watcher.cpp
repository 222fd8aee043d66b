#include "platform/first_frame_watcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FirstFrameWatcher::FirstFrameWatcher(QWidget *window)
    : QObject(window)
    , _window(window)
{
    // Expose events go to the native window, paint events to each widget: one filter on the
    // application sees both, only until the content has been shown once.
    QCoreApplication::instance()->installEventFilter(this);
    _watching = true;
}

FirstFrameWatcher::~FirstFrameWatcher()
{
    stopWatching();
}

void FirstFrameWatcher::stopWatching()
{
    if (_watching && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    _watching = false;
}

bool FirstFrameWatcher::belongsToWindow(QObject *object) const
{
    if (!_window)
        return false;
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->window() == _window;
    if (auto *window = qobject_cast<QWindow *>(object))
        return window == _window->windowHandle();
    return false;
}

bool FirstFrameWatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose && !_exposedAt && belongsToWindow(watched)) {
        auto *window = qobject_cast<QWindow *>(watched);
        if (window && window->isExposed())
            _exposedAt = Clock::now();
    } else if (type == QEvent::Paint && watched->isWidgetType() && belongsToWindow(watched)) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == _window)
            _windowPaintedInPass = true;
        else if (widget->isVisible())
            _contentPaintedInPass = true;
        // The widgets of one pass are painted in a row and flushed before control returns to the
        // event loop, so a zero timer marks the end of the pass.
        if (!_passPending) {
            _passPending = true;
            QTimer::singleShot(0, this, &FirstFrameWatcher::afterPaintPass);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FirstFrameWatcher::afterPaintPass()
{
    _passPending = false;
    const auto now = Clock::now();
    const bool painted = _windowPaintedInPass || _contentPaintedInPass;
    const bool content = _contentPaintedInPass;
    _windowPaintedInPass = _contentPaintedInPass = false;
    if (!painted)
        return;
    if (!_firstFrameAt) {
        _firstFrameAt = now;
        _contentInFirstFrame = content;
        emit firstFrameShown();
    }
    if (content && !_contentFrameAt) {
        _contentFrameAt = now;
        stopWatching();
        emit contentShown();
    }
}
