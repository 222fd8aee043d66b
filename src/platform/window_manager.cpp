/*
 * Carries out window operations on one widget and reports when its maximised state changes. Simple
 * operations pass a lambda to apply(), which gets the widget from target(); without a window,
 * target() calls refuse(), which logs the reason and keeps it. setWindow() has to come first, and
 * it also makes this object the window's event filter. That filter compares state changes with
 * _lastMaximized and ends the request for attention that requestAttention() noted in _urgent.
 */
#include "platform/window_manager.h"

#include "platform/x11_attention.h"
#include "utils/logger.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {
WindowManager *gInstance = nullptr;
}

WindowManager *WindowManager::instance()
{
    if (!gInstance)
        gInstance = new WindowManager();
    return gInstance;
}

WindowManager *WindowManager::setInstance(WindowManager *manager)
{
    WindowManager *previous = gInstance;
    // The new manager takes over the window only when both managers exist and the old one has a
    // window. After a null manager, the next instance() call makes a new one, which has no window
    // until setWindow().
    if (previous && manager && previous->window())
        manager->setWindow(previous->window());
    gInstance = manager;
    return previous;
}

void WindowManager::setWindow(QWidget *window)
{
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window) {
        _window->installEventFilter(this);
        // Starting from the window's real state keeps the first state change from being reported
        // as a switch when it is not one.
        _lastMaximized = _window->isMaximized();
    }
}

QWidget *WindowManager::window() const
{
    return _window;
}

// _lastError is mutable so that const queries such as size() can record why they failed. A later
// success does not clear it, so it is meaningful only right after a failed call.
bool WindowManager::refuse(const QString &operation, const QString &reason) const
{
    _lastError = reason;
    AppLogger::error(QStringLiteral("窗口操作失败: ") + operation, reason, QStringLiteral("WINDOW"));
    return false;
}

// True means that a window was there and action ran, not that the platform did what was asked.
bool WindowManager::apply(const char *operation, const std::function<void(QWidget &)> &action)
{
    QWidget *w = target(operation);
    if (w)
        action(*w);
    return w;
}

QWidget *WindowManager::target(const char *operation) const
{
    if (!_window)
        refuse(QString::fromLatin1(operation), QStringLiteral("没有窗口"));
    return _window;
}

bool WindowManager::waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady)
{
    QWidget *w = target("waitUntilReadyToShow");
    if (!w)
        return false;
    // A window left maximised, minimised or full screen starts from the normal state.
    w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    Qt::WindowFlags flags = w->windowFlags() | Qt::Window;
    if (options.frameless)
        flags |= Qt::FramelessWindowHint;
    if (!options.showInTaskbar)
        flags |= Qt::Tool;
    // setWindowFlags() hides a window that is already visible, so it has to be shown again
    // afterwards, for instance from onReady.
    w->setWindowFlags(flags);
    // A transparent background: the window paints no colour of its own, its screen paints all of
    // it. Not a surface with an alpha channel: no screen paints see-through pixels, and such a
    // surface is slow to map and to repaint (composited by the X server, or a layered window).
    w->setAttribute(Qt::WA_NoSystemBackground, options.transparentBackground);
    if (!options.minimumSize.isEmpty())
        w->setMinimumSize(options.minimumSize);
    if (!options.size.isEmpty())
        w->resize(options.size);
    // Comes after the resize because the position is worked out from the width and height. Its
    // result is ignored: onReady runs even when there is no screen to centre on.
    if (options.center)
        center();
    if (onReady)
        onReady();
    return true;
}

std::optional<QSize> WindowManager::size() const
{
    if (QWidget *w = target("size"))
        return w->size();
    return std::nullopt;
}

std::optional<QPoint> WindowManager::position() const
{
    if (QWidget *w = target("position"))
        return w->pos();
    return std::nullopt;
}

bool WindowManager::setSize(const QSize &size)
{
    return apply("setSize", [&](QWidget &w) { w.resize(size); });
}

bool WindowManager::setPosition(const QPoint &position)
{
    return apply("setPosition", [&](QWidget &w) { w.move(position); });
}

bool WindowManager::setMinimumSize(const QSize &size)
{
    return apply("setMinimumSize", [&](QWidget &w) { w.setMinimumSize(size); });
}

bool WindowManager::center()
{
    QWidget *w = target("center");
    if (!w)
        return false;
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return refuse(QStringLiteral("center"), QStringLiteral("没有屏幕"));
    const QRect available = screen->availableGeometry();
    // For an available area of 1920 x 1040 at the origin, QRect::center() is (959, 519), so a
    // window of 800 x 600 moves to (559, 219).
    w->move(available.center() - QPoint(w->width() / 2, w->height() / 2));
    return true;
}

bool WindowManager::show()
{
    return apply("show", [&](QWidget &w) { w.show(); });
}

bool WindowManager::focus()
{
    return apply("focus", [](QWidget &w) {
        w.raise();
        w.activateWindow();
    });
}

bool WindowManager::bringToFront()
{
    return apply("bringToFront", [](QWidget &w) {
        // Only the minimised bit goes; showNormal() would drop the maximised state too.
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
        w.show();
        w.raise();
        w.activateWindow();
    });
}

bool WindowManager::requestAttention()
{
    return apply("requestAttention", [this](QWidget &w) {
        QApplication::alert(&w, 0);
        // The hint stays until the window is activated (eventFilter clears it).
        _urgent = X11Attention::setUrgent(w.windowHandle(), true);
    });
}

bool WindowManager::setTitle(const QString &title)
{
    return apply("setTitle", [&](QWidget &w) { w.setWindowTitle(title); });
}

bool WindowManager::isMaximized() const
{
    // Asks _window directly instead of target(), so a missing window means false without a log
    // line.
    return _window && _window->isMaximized();
}

bool WindowManager::minimize()
{
    return apply("minimize", [&](QWidget &w) { w.showMinimized(); });
}

bool WindowManager::maximize()
{
    return apply("maximize", [&](QWidget &w) { w.showMaximized(); });
}

bool WindowManager::unmaximize()
{
    return apply("unmaximize", [&](QWidget &w) { w.showNormal(); });
}

bool WindowManager::close()
{
    return apply("close", [&](QWidget &w) { w.close(); });
}

bool WindowManager::startDragging()
{
    QWidget *w = target("startDragging");
    if (!w)
        return false;
    QWindow *handle = w->windowHandle();
    if (!handle || !handle->startSystemMove())
        return refuse(QStringLiteral("startDragging"), QStringLiteral("系统不支持拖动窗口"));
    return true;
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::WindowStateChange) {
        const bool maximized = _window->isMaximized();
        // Minimising raises the same event, so only a real difference is passed on. The field is
        // updated before the signal, so a slot that changes the state again is compared with the
        // new value.
        if (maximized != _lastMaximized) {
            _lastMaximized = maximized;
            emit maximizedChanged(maximized);
        }
    }
    // The user has come: the request for attention is over.
    if (watched == _window && event->type() == QEvent::WindowActivate && _urgent) {
        _urgent = false;
        X11Attention::setUrgent(_window->windowHandle(), false);
    }
    return QObject::eventFilter(watched, event);
}
