#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// Options the main window is prepared with before it is first shown.
struct WindowOptions
{
    QSize size;
    QSize minimumSize;
    bool center = true;
    bool frameless = true;
    bool transparentBackground = true;
    bool showInTaskbar = true;
};

// The client's window manager: every window operation the screens use goes through here, so tests
// can replace it (for example with one whose geometry calls fail). Operations may throw
// std::runtime_error when the platform refuses them.
class WindowManager : public QObject
{
    Q_OBJECT

public:
    static WindowManager *instance();
    // Installs another manager (tests); the previous one is returned and no longer used.
    static WindowManager *setInstance(WindowManager *manager);

    void setWindow(QWidget *window);
    QWidget *window() const;

    // Brings the window to its normal state, applies the options, then runs onReady.
    virtual void waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady);

    virtual QSize size() const;
    virtual QPoint position() const;
    virtual void setSize(const QSize &size);
    virtual void setPosition(const QPoint &position);
    virtual void setMinimumSize(const QSize &size);
    virtual void center();
    virtual void show();
    virtual void focus();
    virtual void setTitle(const QString &title);
    virtual bool isMaximized() const;
    virtual void minimize();
    virtual void maximize();
    virtual void unmaximize();
    virtual void close();
    // Lets the user move the window with the pointer that is pressed now.
    virtual void startDragging();

signals:
    void maximizedChanged(bool maximized);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _window;
    bool _lastMaximized = false;
};
