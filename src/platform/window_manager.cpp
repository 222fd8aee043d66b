#include "platform/window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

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
        _lastMaximized = _window->isMaximized();
    }
}

QWidget *WindowManager::window() const
{
    return _window;
}

static QWidget &required(const QPointer<QWidget> &window)
{
    if (!window)
        throw std::runtime_error("no window");
    return *window;
}

void WindowManager::waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady)
{
    QWidget &w = required(_window);
    // A window left maximised, minimised or full screen starts from the normal state.
    w.setWindowState(w.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    Qt::WindowFlags flags = w.windowFlags() | Qt::Window;
    if (options.frameless)
        flags |= Qt::FramelessWindowHint;
    if (!options.showInTaskbar)
        flags |= Qt::Tool;
    w.setWindowFlags(flags);
    w.setAttribute(Qt::WA_TranslucentBackground, options.transparentBackground);
    if (!options.minimumSize.isEmpty())
        w.setMinimumSize(options.minimumSize);
    if (!options.size.isEmpty())
        w.resize(options.size);
    if (options.center)
        center();
    if (onReady)
        onReady();
}

QSize WindowManager::size() const
{
    return required(_window).size();
}

QPoint WindowManager::position() const
{
    return required(_window).pos();
}

void WindowManager::setSize(const QSize &size)
{
    required(_window).resize(size);
}

void WindowManager::setPosition(const QPoint &position)
{
    required(_window).move(position);
}

void WindowManager::setMinimumSize(const QSize &size)
{
    required(_window).setMinimumSize(size);
}

void WindowManager::center()
{
    QWidget &w = required(_window);
    QScreen *screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    w.move(available.center() - QPoint(w.width() / 2, w.height() / 2));
}

void WindowManager::show()
{
    required(_window).show();
}

void WindowManager::focus()
{
    QWidget &w = required(_window);
    w.raise();
    w.activateWindow();
}

void WindowManager::setTitle(const QString &title)
{
    required(_window).setWindowTitle(title);
}

bool WindowManager::isMaximized() const
{
    return _window && _window->isMaximized();
}

void WindowManager::minimize()
{
    required(_window).showMinimized();
}

void WindowManager::maximize()
{
    required(_window).showMaximized();
}

void WindowManager::unmaximize()
{
    required(_window).showNormal();
}

void WindowManager::close()
{
    required(_window).close();
}

void WindowManager::startDragging()
{
    QWidget &w = required(_window);
    if (QWindow *handle = w.windowHandle())
        handle->startSystemMove();
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::WindowStateChange) {
        const bool maximized = _window->isMaximized();
        if (maximized != _lastMaximized) {
            _lastMaximized = maximized;
            emit maximizedChanged(maximized);
        }
    }
    return QObject::eventFilter(watched, event);
}
