#include "widgets/common/lazy_loader.h"

#include "utils/plain_console.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <vector>

namespace {

QCoro::Task<> runTask(LazyLoader::Task task)
{
    try {
        if (!task)
            throw std::bad_function_call();
        co_await task();
    } catch (const std::exception &failure) {
        PlainConsole::print(QStringLiteral("LazyLoader task failed: ") + QString::fromUtf8(failure.what()));
    } catch (...) {
        PlainConsole::print(QStringLiteral("LazyLoader task failed: unknown error"));
    }
}

// Waits for the next frame of any window of the application and runs the tasks registered
// before it once that frame has been drawn.
class FrameWatcher : public QObject
{
public:
    static FrameWatcher *instance()
    {
        static QPointer<FrameWatcher> watcher;
        if (!watcher)
            watcher = new FrameWatcher(QCoreApplication::instance());
        return watcher;
    }

    void registerForNextFrame(LazyLoader::Task task)
    {
        _waiting.push_back(std::move(task));
        if (!requestFrame()) {
            // Nothing on screen, so no frame will come: run as if one had just been drawn.
            runWaitingAfterThisEvent();
            return;
        }
        if (!_filtering) {
            QCoreApplication::instance()->installEventFilter(this);
            _filtering = true;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_waiting.empty() && drawsFrame(watched, event))
            runWaitingAfterThisEvent();
        return QObject::eventFilter(watched, event);
    }

private:
    explicit FrameWatcher(QObject *parent)
        : QObject(parent)
    {}

    static bool drawsFrame(QObject *watched, QEvent *event)
    {
        if (event->type() == QEvent::UpdateRequest) {
            if (watched->isWidgetType())
                return static_cast<QWidget *>(watched)->isWindow();
            return watched->isWindowType();
        }
        return event->type() == QEvent::Expose && watched->isWindowType() &&
               static_cast<QWindow *>(watched)->isExposed();
    }

    // Asks every visible window for a frame; false when none is visible.
    static bool requestFrame()
    {
        bool any = false;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                window->update();
                any = true;
            }
        }
        return any;
    }

    // The event now being delivered draws the frame; its tasks run right after it is handled.
    void runWaitingAfterThisEvent()
    {
        std::vector<LazyLoader::Task> batch = std::move(_waiting);
        _waiting.clear();
        if (_filtering) {
            QCoreApplication::instance()->removeEventFilter(this);
            _filtering = false;
        }
        QTimer::singleShot(0, this, [batch = std::move(batch)] {
            for (const LazyLoader::Task &task : batch)
                runTask(task);
        });
    }

    std::vector<LazyLoader::Task> _waiting;
    bool _filtering = false;
};

} // namespace

void LazyLoader::delayedLoad(Task task)
{
    FrameWatcher *watcher = FrameWatcher::instance();
    QTimer::singleShot(0, watcher,
                       [watcher, task = std::move(task)]() mutable { watcher->registerForNextFrame(std::move(task)); });
}
