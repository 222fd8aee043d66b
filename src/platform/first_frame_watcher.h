#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class QWidget;

// Tells when a top-level window has put its first frames on the screen: when the window system
// first exposed it, when its first frame was painted and flushed, and when the first frame that
// showed a child widget (the window's content rather than its bare background) was flushed.
class FirstFrameWatcher : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // Watches window from now on; the watcher is a child of window.
    explicit FirstFrameWatcher(QWidget *window);
    ~FirstFrameWatcher() override;

    std::optional<Clock::time_point> exposedAt() const { return _exposedAt; }
    std::optional<Clock::time_point> firstFrameAt() const { return _firstFrameAt; }
    std::optional<Clock::time_point> contentFrameAt() const { return _contentFrameAt; }
    // True when the first frame flushed to the window already showed its content.
    bool contentInFirstFrame() const { return _contentInFirstFrame; }

signals:
    void firstFrameShown();
    void contentShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongsToWindow(QObject *object) const;
    // Runs once the current paint pass has been flushed.
    void afterPaintPass();
    void stopWatching();

    QPointer<QWidget> _window;
    bool _watching = false;
    bool _passPending = false;
    bool _windowPaintedInPass = false;
    bool _contentPaintedInPass = false;
    bool _contentInFirstFrame = false;
    std::optional<Clock::time_point> _exposedAt;
    std::optional<Clock::time_point> _firstFrameAt;
    std::optional<Clock::time_point> _contentFrameAt;
};
